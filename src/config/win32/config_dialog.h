#pragma once

#include <functional>

#include "config/config_commands.h"
#include "platform/native_window.h"
#include "settings/settings_store.h"

namespace config::win32 {

// What runs in the preview window: `start` on the window thread once the window covers the
// screen (the window and the dialog's current settings), `stop` when the preview ends, before
// the window goes away. Either may be empty.
struct PreviewRendering {
    std::function<void(platform::NativeWindow window, const PreviewSettings& settings)> start;
    std::function<void()> stop;
};

// Shows the configuration dialog (template 101 of the program's resources) modally, over
// `owner` when that is a window (0: on its own), editing `store` and saving to `settingsPath`;
// returns when it has closed: true after OK. The archive and texts are open already
// (InitResources). False without the dialog (it could not be made).
bool RunConfigDialog(platform::NativeWindow owner, SettingsStore& store,
                     const std::string& settingsPath, const PreviewRendering& preview);

}  // namespace config::win32
