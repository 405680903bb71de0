#pragma once

// Drawing on a window from a thread of its own (the error screen draws from the render
// thread): the window system connection of that thread, the window's size, drawing surfaces
// on it, and whether it was painted over. Implemented per platform (Xlib and cairo on Linux, GDI+
// on Windows).

#include <memory>

#include "draw2d/canvas.h"
#include "platform/native_window.h"

namespace draw2d {

class WindowCanvas {
  public:
    virtual ~WindowCanvas() = default;

    // The window's size in pixels; false (and nothing set) when it cannot be read.
    virtual bool Size(float& width, float& height) = 0;
    // A drawing surface on the window; a failed surface when there is no window or
    // connection.
    virtual canvas::Surface CreateSurface() = 0;
    // Whether damage can be told at all; when not, the window always counts as painted over.
    virtual bool TellsDamage() const = 0;
    // True when something may have painted over the window since the last call (an expose).
    virtual bool Damaged() = 0;
};

// The window canvas of `window` (0: none; every call then fails or draws nothing). Never null.
std::unique_ptr<WindowCanvas> OpenWindowCanvas(platform::NativeWindow window);

}  // namespace draw2d
