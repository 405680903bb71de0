#include "draw2d/window_canvas.h"

#include <X11/Xlib.h>
#include <cairo.h>

#include <atomic>

#include "platform/linux/wayland/wayland_scene.h"

namespace draw2d {
namespace {

// Errors on a window canvas's own connection (the window destroyed under it, for one) are
// ignored; errors on other connections go to the handler that was there before.
std::atomic<Display*> canvasDisplay{nullptr};
XErrorHandler previousErrorHandler = nullptr;

int IgnoreCanvasErrors(Display* display, XErrorEvent* event) {
    if (display == canvasDisplay.load() || previousErrorHandler == nullptr) {
        return 0;
    }
    return previousErrorHandler(display, event);
}

// The calling thread's own X connection, with errors on it ignored while it is open.
class XlibWindowCanvas final : public WindowCanvas {
  public:
    explicit XlibWindowCanvas(platform::NativeWindow window)
        : display_(XOpenDisplay(nullptr)), window_(window) {
        if (display_ == nullptr) {
            return;
        }
        canvasDisplay.store(display_);
        previousErrorHandler = XSetErrorHandler(IgnoreCanvasErrors);
        if (window_ != 0) {
            // Exposes tell when the window was painted over; only this connection sees them.
            XSelectInput(display_, window_, ExposureMask);
        }
    }
    ~XlibWindowCanvas() override {
        if (display_ == nullptr) {
            return;
        }
        if (cairoDevice_ != nullptr) {
            // cairo's own resources on this connection go while the connection still works.
            cairo_device_finish(cairoDevice_);
            cairo_device_destroy(cairoDevice_);
        }
        XSync(display_, False);  // errors of the last requests still meet our handler
        const XErrorHandler current = XSetErrorHandler(previousErrorHandler);
        if (current != IgnoreCanvasErrors) {
            XSetErrorHandler(current);  // someone replaced ours meanwhile: keep theirs
        }
        canvasDisplay.store(nullptr);
        XCloseDisplay(display_);
    }
    XlibWindowCanvas(const XlibWindowCanvas&) = delete;
    XlibWindowCanvas& operator=(const XlibWindowCanvas&) = delete;

    bool Size(float& width, float& height) override {
        XWindowAttributes attributes;
        if (display_ == nullptr || window_ == 0 ||
            !XGetWindowAttributes(display_, window_, &attributes)) {
            return false;
        }
        width = static_cast<float>(attributes.width);
        height = static_cast<float>(attributes.height);
        return true;
    }

    canvas::Surface CreateSurface() override {
        canvas::Surface surface = canvas::Surface::ForWindow(display_, window_);
        KeepCairoDevice(surface);
        return surface;
    }

    bool TellsDamage() const override { return display_ != nullptr && window_ != 0; }

    bool Damaged() override {
        bool damaged = false;
        while (display_ != nullptr && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            damaged = damaged || event.type == Expose;
        }
        return damaged;
    }

  private:
    // Remembers the cairo device behind a surface on this connection, to finish it before
    // the connection closes.
    void KeepCairoDevice(const canvas::Surface& surface) {
        if (cairoDevice_ == nullptr && surface.IsOk()) {
            cairo_device_t* device =
                cairo_surface_get_device(cairo_get_target(static_cast<cairo_t*>(surface.Native())));
            if (device != nullptr) {
                cairoDevice_ = cairo_device_reference(device);
            }
        }
    }

    Display* display_;
    platform::NativeWindow window_;
    cairo_device_t* cairoDevice_ = nullptr;
};

}  // namespace

// The Wayland host's scene: no X connection; its surfaces keep what they were given, so
// nothing paints over them.
class SceneWindowCanvas final : public WindowCanvas {
  public:
    bool Size(float& width, float& height) override {
        unsigned w = 0, h = 0;
        if (!platform::wayland::SceneSize(&w, &h)) {
            return false;
        }
        width = static_cast<float>(w);
        height = static_cast<float>(h);
        return true;
    }
    canvas::Surface CreateSurface() override {
        return canvas::Surface::ForWindow(nullptr, platform::wayland::kSceneWindow);
    }
    bool TellsDamage() const override { return true; }
    bool Damaged() override { return false; }
};

std::unique_ptr<WindowCanvas> OpenWindowCanvas(platform::NativeWindow window) {
    if (platform::wayland::IsSceneWindow(window)) {
        return std::make_unique<SceneWindowCanvas>();
    }
    return std::make_unique<XlibWindowCanvas>(window);
}

}  // namespace draw2d
