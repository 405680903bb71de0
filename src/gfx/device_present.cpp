// Presentation: showing the back buffer in the window.

#include "gfx/device.h"
#include "gfx/gl_internal.h"

namespace gfx {

using namespace device_internal;

// Shows the finished frame once Bind succeeds, handing the surface framebuffer 0 when the device
// draws straight into the window and `presentFbo` otherwise; the four arguments are ignored.
// GetPresentationInfo joins the surface's own facts with the renderer kept in the state.
bool Device::Present(const Rect*, const Rect*, platform::NativeWindow, const void*) {
    if (!Bind(this)) {
        return false;
    }
    State* s = state_;
    return s->surface->Present(s->windowFramebuffer ? 0 : s->presentFbo, s->width, s->height);
}

Device::PresentationInfo Device::GetPresentationInfo() const {
    const SurfaceInfo surface = state_->surface->Info();
    PresentationInfo info;
    info.offScreen = surface.offScreen;
    info.path = surface.path;
    info.paced = surface.paced;
    info.refreshRate = surface.refreshRate;
    info.renderer = state_->renderer;
    return info;
}

}  // namespace gfx
