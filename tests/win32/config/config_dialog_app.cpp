// The configuration dialog in a program of its own, for the tests: run through the screen-saver
// host as Blobs.scr runs it ("/c", "/c:N", no argument). Its preview fills the window with one
// colour (kPreviewColour) in place of the saver's scene, which this program does not link.
#include <windows.h>

#include <string>
#include <vector>

#include "config/win32/config_dialog.h"
#include "platform/screensaver_host.h"
#include "platform/win32/gdiplus_session.h"
#include "platform/win32/wide_string.h"
#include "resources/resources.h"
#include "settings/settings_path.h"
#include "settings/settings_store.h"

namespace {

constexpr COLORREF kPreviewColour = RGB(0x20, 0xC0, 0x60);

void PaintPreview(platform::NativeWindow window, const config::PreviewSettings&) {
    HWND handle = reinterpret_cast<HWND>(window);
    RECT client{};
    GetClientRect(handle, &client);
    if (HDC context = GetDC(handle)) {
        HBRUSH brush = CreateSolidBrush(kPreviewColour);
        FillRect(context, &client, brush);
        DeleteObject(brush);
        ReleaseDC(handle, context);
    }
}

bool OpenDialog(const char*) {
    InitResources();
    SettingsStore store;
    config::win32::PreviewRendering preview;
    preview.start = PaintPreview;
    config::win32::RunConfigDialog(platform::ConfigurationOwnerWindow(), store, SettingsFilePath(),
                                   preview);
    return true;
}

long NoSaver(platform::NativeWindow window, platform::SaverMessage message, unsigned long wParam,
             long lParam) {
    return platform::DefScreenSaverProc(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    platform::win32::GdiplusSession::Start();
    std::vector<std::string> args;
    if (commandLine != nullptr && *commandLine != L'\0') {
        args.push_back(platform::win32::Narrow(commandLine));
    }
    platform::ScreenSaverEntry entry;
    entry.screenSaverProc = NoSaver;
    entry.registerDialogClasses = OpenDialog;
    return platform::RunScreenSaver(args, entry);
}
