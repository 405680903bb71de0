#pragma once

#include "config/config_commands.h"
#include "config/win32/config_dialog.h"
#include "platform/native_window.h"

namespace config::win32 {

// The preview (template 102), modal over `owner`: covers every monitor, runs `rendering` with
// `settings`, and ends on a plain left or right click, Enter, Escape or the system menu's
// Close; returns then.
void RunPreviewDialog(platform::NativeWindow owner, const PreviewSettings& settings,
                      const PreviewRendering& rendering);

// Whether a button press ends the preview: the left or the right button alone, with no Shift
// or Ctrl key (`keys` is the press's wParam, the MK_ flags).
bool ButtonEndsPreview(unsigned message, unsigned long long keys);

}  // namespace config::win32
