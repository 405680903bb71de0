#include "config/config_mode.h"

#include <cstdio>
#include <cstdlib>

#include "config/gtk/gtk_config_dialog.h"
#include "platform/screensaver_host.h"
#include "resources/resources.h"
#include "shell/shell_state.h"

bool RegisterDialogClasses(const char* instance) {
    moduleInstance = instance;
    InitResources();  // archive and texts; the dialog falls back to built-in texts without them
    if (!config::RunConfigDialog(platform::ConfigurationOwnerWindow())) {
        std::fprintf(stderr, "Blobs.scr: cannot open the X display\n");
        std::fflush(nullptr);
        std::exit(platform::kExitNoDisplay);
    }
    return true;
}
