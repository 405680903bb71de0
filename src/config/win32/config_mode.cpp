// Configuration mode on Windows: the dialog of template 101, over the window given after "c:"
// (the Screen Saver Settings page) or on its own, with the saver's scene in its preview.
#include "config/config_mode.h"

#include "config/preview_rendering.h"
#include "config/win32/config_dialog.h"
#include "platform/screensaver_host.h"
#include "resources/resources.h"
#include "settings/settings_path.h"
#include "shell/shell_state.h"

bool RegisterDialogClasses(const char* instance) {
    moduleInstance = instance;
    InitResources();  // archive and texts; the dialog falls back to built-in texts without them
    config::win32::PreviewRendering preview;
    preview.start = config::StartPreviewRendering;
    preview.stop = config::StopPreviewRendering;
    config::win32::RunConfigDialog(platform::ConfigurationOwnerWindow(), config::SaverSettings(),
                                   SettingsFilePath(), preview);
    return true;
}
