#pragma once

#include "config/config_commands.h"
#include "platform/native_window.h"

namespace config {

// The saver running in the preview window, exactly as in full-screen mode: the window's device,
// the scene built from `settings`, and the render thread, which draws the animation or, when
// a step fails, the error screen. One at a time; each start makes its own device.
//
// Start runs on the dialog's thread with `window` (a native window) created; Stop sets
// stopRendering, waits for the render thread without a time limit and releases the pictures
// and the device. Stop without a start does nothing.
// The process's one settings store (the saver window's), which the dialog edits and the
// preview's pictures come from.
SettingsStore& SaverSettings();

void StartPreviewRendering(platform::NativeWindow window, const PreviewSettings& settings);
void StopPreviewRendering();

}  // namespace config
