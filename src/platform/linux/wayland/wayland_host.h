#pragma once

// The full-screen saver on a Wayland compositor that offers wlr-layer-shell: one overlay layer
// surface per output with the keyboard taken, closed by input as on X11.

#include "platform/native_window.h"
#include "platform/screensaver_host.h"

namespace platform::wayland {

// Runs the full screen on the compositor of $WAYLAND_DISPLAY until it closes. False (and
// nothing done) when there is no compositor or it offers no layer-shell: the caller uses the
// X11 host. True otherwise, with the exit code in *exitCode (0 also when another full-screen
// saver of this session already runs).
bool RunFullScreen(const ScreenSaverEntry& entry, int* exitCode);

// True while RunFullScreen runs its scene.
bool HostRunning();

// The host's part of DefScreenSaverProc while it runs.
long DefProc(NativeWindow window, SaverMessage message, unsigned long wParam, long lParam);

// Ends the host's loop at its next pass.
void PostQuit();

}  // namespace platform::wayland
