// Blobs.scr: the screen saver's process entry.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config_mode.h"
#include "platform/linux/standard_streams.h"
#include "platform/logger.h"
#include "platform/saver_command_line.h"
#include "platform/screensaver_host.h"
#include "shell/scene.h"
#include "shell/screen_saver.h"
#include "shell/shell_state.h"

int main(int argc, char** argv) {
    // Before any file or connection is opened, so none takes a standard stream's number.
    platform::OpenMissingStandardStreams();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The log comes first: it drops the previous run's file before anything else runs. --help
    // and --version only print, so they leave the previous run's log as it is.
    const platform::SaverMode mode =
        platform::ParseSaverCommandLine(args, std::getenv("XSCREENSAVER_WINDOW")).mode;
    if (mode != platform::SaverMode::Help && mode != platform::SaverMode::Version) {
        WorkSpace::Logger::Instance();
    }

    // Blocks of 128 kB and more always get pages of their own, returned to the system when
    // freed. The graphics driver replaces buffers of that size now and then while animating;
    // with glibc's adaptive threshold they would be carved from the render thread's heap, whose
    // gaps then grow the saver by about a megabyte at a time. A saver runs for hours.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    platform::ScreenSaverEntry entry;
    entry.screenSaverProc = ScreenSaverProc;
    entry.registerDialogClasses = RegisterDialogClasses;
    const int code = platform::RunScreenSaver(args, entry);

    // A loop ended by a quit request never saw Destroy, so a render thread may still run: end
    // the process directly, as the window was never torn down.
    if (renderThread.joinable()) {
        std::fflush(nullptr);
        _exit(code);
    }
    EndPictureDecoding();
    return code;
}
