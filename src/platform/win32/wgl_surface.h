#pragma once

// An OpenGL 3.3 core context on a Win32 window (WGL), current on one thread at a time, and the
// presentation of its frames: SwapBuffers with swap interval 1, and where the driver does not
// wait for the retrace (Wine on Xvfb accepts the interval and ignores it) the program's own
// wait for the next tick of the monitor's refresh clock.

#include <cstdint>
#include <memory>
#include <string>

namespace platform::win32 {

class WglSurface {
  public:
    struct Info {
        bool offScreen = false;    // a hidden window of its own: frames are never shown
        bool paced = false;        // the program waits for refresh ticks itself
        double refreshRate = 0.0;  // Hz of the window's monitor (60 where none is known)
        std::string renderer;      // GL_RENDERER
    };

    // A context on `window` (an HWND), made current on the calling thread. window 0: a hidden
    // window of the given size of its own, for drawing off screen. Null when the window names
    // none, its pixel format cannot be set, or the driver gives no 3.3 core context (old
    // adapters, remote sessions, Windows' GL 1.1 software renderer), or a GL function is
    // missing. `waitForRetrace` false: frames are shown at once (swap interval 0, no pacing).
    static std::unique_ptr<WglSurface> Create(std::uintptr_t window, int width, int height,
                                              bool waitForRetrace = true);
    ~WglSurface();
    WglSurface(const WglSurface&) = delete;
    WglSurface& operator=(const WglSurface&) = delete;

    // Makes the context current on the calling thread (the thread that had it must have let
    // go). True when it is current.
    bool MakeCurrent();
    // Lets go of the context on the calling thread, after flushing its commands.
    void ReleaseCurrent();
    // Shows the back buffer; paced by the driver's retrace or by the refresh clock. The context
    // must be current on the calling thread.
    bool Present();

    Info GetInfo() const;

  private:
    struct State;
    explicit WglSurface(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Leaves no context current on the calling thread; a context whose surface was destroyed while
// it was current here is deleted now. Called when a thread with a current context ends.
void ReleaseThreadGlContext();

}  // namespace platform::win32
