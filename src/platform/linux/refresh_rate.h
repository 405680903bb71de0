#pragma once

#include "platform/native_window.h"

// The refresh rate of the monitor that shows a window, from RandR.

typedef struct _XDisplay Display;

namespace gfx {

// Refresh rate in Hz of the monitor (CRTC) that holds the centre of `window`, or the one that
// overlaps it most; 0 when the server has no RandR or reports no rate (Xvfb).
double MonitorRefreshRate(Display* display, platform::NativeWindow window);

}  // namespace gfx
