#pragma once

// The seam between the portable graphics layer and the platform: the OpenGL 3.3 core context
// a device draws with and the way its frames reach a window. The graphics layer creates no
// window, context or presentation of its own; it asks the platform (the platform_os target:
// platform/linux with EGL, MIT-SHM and RandR; platform/win32 with WGL) for them through the
// functions at the end of this header, and keeps everything else (GL objects, state, the
// off-screen back buffer, read-back) itself.
//
// A platform implements:
//   - DisplayConnection: one per Direct3D object (its display connection);
//   - WindowSurface: one per device (its context, and how frames are shown);
//   - the free functions OpenDisplayConnection, ReleaseThreadContext and
//     NativeWindowClientRect.
//
// Threads: a device's context is current on at most one thread at a time. The graphics layer
// calls MakeCurrent on the thread that is about to draw and ReleaseCurrent on the thread that
// hands the context over; a thread that ends while a context is current on it calls
// ReleaseThreadContext, so that the thread that joins it can take the context.
//
// Back buffer: when WindowSurface::Info().windowFramebuffer is true the device draws into GL
// framebuffer 0 (the window's own, bottom row first) and Present shows it (a buffer swap);
// otherwise the device draws into an off-screen renderbuffer of its own (top row first) and
// Present gets the framebuffer that holds it, to read back and show, or to ignore (headless).

#include <memory>

#include "gfx/device_options.h"
#include "gfx/presentation_path.h"
#include "gfx/types.h"
#include "platform/native_window.h"

namespace gfx {

// What a device asks for.
struct SurfaceRequest {
    // The window to draw into: a native window (Backend::NativeWindows: an X window on Linux, an
    // HWND on Windows) or a headless window of CreateHeadlessWindow (Backend::Headless).
    platform::NativeWindow window = 0;
    // Back buffer size; 0 takes the window's client size.
    unsigned backBufferWidth = 0, backBufferHeight = 0;
    // True: Present waits for the vertical retrace (swap interval 1), or where the driver has
    // none to wait for (a software renderer, an interval that is not honoured) keeps to the
    // monitor's refresh clock with a PresentSchedule. False: Present shows at once.
    bool waitForRetrace = true;
};

// How a surface shows frames (Device::GetPresentationInfo reports it).
struct SurfaceInfo {
    bool windowFramebuffer = false;  // the device draws into GL framebuffer 0 (the window's)
    bool offScreen = true;           // headless: nothing is shown
    PresentationPath path = PresentationPath::OffScreenCopy;  // WindowSurface for a swap chain
    bool paced = false;        // Present sleeps until the next tick of `refreshRate`
    double refreshRate = 0.0;  // Hz: the pace, or the monitor's rate (0: unknown)
    // Present reads the off-screen back buffer as RGBA bytes into an image that wants blue,
    // green, red, alpha (X11 shared memory, wl_shm): the device then keeps 8-bit colour with
    // red and blue swapped, so the read is a copy without conversion.
    bool redBlueSwapped = false;
};

// The context of one device and the presentation of its frames in one window.
class WindowSurface {
  public:
    // Destroys the context and the window's surface. Called on any thread: with the context
    // current on the calling thread (it is released first), or current on no thread, or still
    // current on another thread (the platform frees it when that thread lets go).
    virtual ~WindowSurface() = default;

    // Makes the context (with the window's surface) current on the calling thread. False when
    // it cannot be (the window is gone, the context is current on another thread).
    virtual bool MakeCurrent() = 0;
    // Leaves no context current on the calling thread (the context stays alive).
    virtual void ReleaseCurrent() = 0;

    // Shows the finished frame; called with the context current. `frameFramebuffer` is the
    // GL framebuffer holding the off-screen back buffer (width x height, top row first, colour
    // attachment 0), 0 when Info().windowFramebuffer. Waits as SurfaceRequest::waitForRetrace
    // asks. Headless: waits until every draw has finished. False when the window is gone.
    // `dirty` (null: everything) is the part of the off-screen back buffer that changed since
    // the last Present; a surface that copies frames out (shared memory, wl_shm buffers) may
    // copy and show only that part, and shows the whole frame again where the window lost
    // what it showed (an expose). Null whenever Info().windowFramebuffer.
    virtual bool Present(unsigned frameFramebuffer, unsigned width, unsigned height,
                         const DirtyRegion* dirty) = 0;

    virtual SurfaceInfo Info() const = 0;
};

// The platform's display connection, one per Direct3D object.
class DisplayConnection {
  public:
    virtual ~DisplayConnection() = default;

    // Size in pixels of the default screen (the virtual screen on Windows); false when unknown
    // (headless: the caller takes 1920 x 1080).
    virtual bool ScreenSize(unsigned* width, unsigned* height) = 0;

    // Makes an OpenGL 3.3 core context and the window's presentation for `request`, and
    // leaves the context current on the calling thread. *width, *height: the back buffer's
    // size (the request's, or the window's client size). Null on failure (no such window, a
    // size of 0, no 3.3 core context), with nothing left current or allocated.
    virtual std::unique_ptr<WindowSurface> CreateSurface(const SurfaceRequest& request,
                                                         unsigned* width, unsigned* height) = 0;
};

// Implemented by the platform (platform_os).

// Opens the display for `backend`: Backend::NativeWindows the platform's windows (on Linux the X
// display of $DISPLAY and EGL; on Windows WGL), Backend::Headless contexts without a window
// (EGL surfaceless on Linux; a hidden window on Windows). Null when it cannot be opened.
std::unique_ptr<DisplayConnection> OpenDisplayConnection(Backend backend);

// Leaves no context current on the calling thread and frees the thread's own state of the GL
// platform; called when a thread with a current context ends.
void ReleaseThreadContext();

// Client rectangle (left and top 0) of a native window; false when there is no such window.
bool NativeWindowClientRect(platform::NativeWindow window, Rect* rect);

}  // namespace gfx
