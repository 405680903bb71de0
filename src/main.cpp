// Blobs.scr: the screen saver's process entry.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config_mode.h"
#include "platform/logger.h"
#include "platform/screensaver_host.h"
#include "shell/screen_saver.h"
#include "shell/shell_state.h"

int main(int argc, char** argv) {
    // The log comes first: it drops the previous run's file before anything else runs.
    WorkSpace::Logger::Instance();

    platform::ScreenSaverEntry entry;
    entry.screenSaverProc = ScreenSaverProc;
    entry.registerDialogClasses = RegisterDialogClasses;
    const int code =
        platform::RunScreenSaver(std::vector<std::string>(argv + 1, argv + argc), entry);

    // A loop ended by a quit request never saw Destroy, so a render thread may still run: end
    // the process directly, as the window was never torn down.
    if (renderThread.joinable()) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
