// X errors trapped for a short scope, and the client size of an X window.

#include <X11/Xlib.h>

#include <atomic>

#include "gfx/window_surface.h"
#include "platform/linux/wayland/wayland_scene.h"
#include "platform/linux/x11_util.h"

namespace gfx {
namespace {

std::atomic<int> trappedErrors{0};
int TrapHandler(Display*, XErrorEvent*) {
    trappedErrors.fetch_add(1);
    return 0;
}

}  // namespace

XErrorTrap::XErrorTrap() : previous_(XSetErrorHandler(TrapHandler)) {
    trappedErrors.store(0);
}

XErrorTrap::~XErrorTrap() {
    XSetErrorHandler(previous_);
}

bool XErrorTrap::Failed(Display* display) {
    if (display) {
        XSync(display, False);
    }
    return trappedErrors.load() != 0;
}

// Opens a connection of its own for the question. The Wayland host's scene is no X window.
bool NativeWindowClientRect(platform::NativeWindow window, Rect* rect) {
    if (platform::wayland::IsSceneWindow(window)) {
        unsigned width = 0, height = 0;
        if (!platform::wayland::SceneSize(&width, &height)) {
            return false;
        }
        *rect = Rect{0, 0, static_cast<int>(width), static_cast<int>(height)};
        return true;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XWindowAttributes attributes{};
    bool ok;
    {
        XErrorTrap trap;
        ok = XGetWindowAttributes(display, window, &attributes) != 0;
        ok = !trap.Failed(display) && ok;
    }
    XCloseDisplay(display);
    if (!ok) {
        return false;
    }
    *rect = Rect{0, 0, attributes.width, attributes.height};
    return true;
}

}  // namespace gfx
