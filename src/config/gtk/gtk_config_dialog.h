#pragma once

#include "platform/native_window.h"

namespace config {

// Opens the configuration dialog on GDK's X11 backend and runs it until the user closes it
// (OK with the settings saved, Cancel, Escape or the close box). `ownerWindow`, when not 0,
// is an X window the dialog stays above, as its transient. False when no X display can be
// opened.
bool RunConfigDialog(platform::NativeWindow ownerWindow);

}  // namespace config
