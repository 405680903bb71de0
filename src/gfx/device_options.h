#pragma once

// Process-wide options of the graphics layer's devices: where they draw (the platform's windows
// or headless stand-ins), and limits a test puts on what devices report they can do.

#include "gfx/types.h"
#include "platform/native_window.h"

namespace gfx {

enum class Backend {
    NativeWindows,  // the platform's own windows (the program): X11 windows through EGL on
                    // Linux, Win32 windows through WGL on Windows
    Headless,       // contexts without a window, off-screen back buffers (tests, benchmarks)
};

// Chooses the backend of Direct3D objects made afterwards. Default: NativeWindows.
void SetBackend(Backend backend);
Backend GetBackend();

// Headless stand-ins for windows: an id that the headless backend's GetWindowClientRect and
// CreateDevice accept, with a client area of the given size. 0 when the size is not positive.
platform::NativeWindow CreateHeadlessWindow(int width, int height);
// The id stops naming a window (a test's way to make a window vanish).
void DestroyHeadlessWindow(platform::NativeWindow window);

// Client rectangle (left and top 0) of `window` on the current backend. False when the id is
// 0 or names no window. For native windows it asks the platform (NativeWindowClientRect).
bool GetWindowClientRect(platform::NativeWindow window, Rect* rect);

// Limits on the capabilities devices report. A negative maxSimultaneousRTs leaves the
// device's own value.
struct CapLimits {
    int maxSimultaneousRTs = -1;
    bool noVertexProcessing = false;
    bool noR16FRenderTarget = false;
    // Present through the window's own surface even with a software renderer, which otherwise
    // draws off screen and copies the frame into the window (PresentationPath::OffScreenCopy).
    // Honoured where the platform has both paths (Linux X11).
    bool noOffScreenCopy = false;
};
void SetCapLimits(const CapLimits& limits);
CapLimits GetCapLimits();

}  // namespace gfx
