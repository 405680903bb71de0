// Blobs.scr on Windows: the process entry, in place of the screen-saver library's.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config_mode.h"
#include "platform/logger.h"
#include "platform/screensaver_host.h"
#include "platform/win32/gdiplus_session.h"
#include "shell/scene.h"
#include "shell/screen_saver.h"
#include "shell/shell_state.h"

namespace {

// The command line after the program's name, as one UTF-8 argument: the screen-saver letters
// are read from the whole line, as the Windows library reads it.
std::vector<std::string> Arguments(const wchar_t* line) {
    std::vector<std::string> args;
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
        std::string utf8(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), size, nullptr, nullptr);
        utf8.resize(static_cast<size_t>(size - 1));
        args.push_back(utf8);
    }
    return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    // The log comes first: it drops the previous run's file before anything else runs.
    WorkSpace::Logger::Instance();
    // GDI+ for the whole run (pictures, the error screen, text); never shut down, as the
    // library ends the process directly.
    platform::win32::GdiplusSession::Start();

    platform::ScreenSaverEntry entry;
    entry.screenSaverProc = ScreenSaverProc;
    entry.registerDialogClasses = RegisterDialogClasses;
    const int code = platform::RunScreenSaver(Arguments(commandLine), entry);

    // A loop ended by a quit request never saw Destroy, so a render thread may still run: end
    // the process directly, as the window was never torn down.
    if (renderThread.joinable()) {
        std::fflush(nullptr);
        ExitProcess(static_cast<UINT>(code));
    }
    EndPictureDecoding();
    return code;
}
