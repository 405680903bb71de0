// Presentation: showing the back buffer in the window.

#include "gfx/device.h"
#include "gfx/gl_internal.h"

namespace gfx {

using namespace device_internal;

// The two rectangles and the window argument are ignored: the whole frame goes to the device's own
// surface.
bool Device::Present(const Rect*, const Rect*, platform::NativeWindow,
                     const DirtyRegion* dirtyRegion) {
    if (!Bind(this)) {
        return false;
    }
    State* s = state_;
    // Here the back buffer is framebuffer 0 itself, so the dirty region is dropped and the full
    // frame is shown.
    if (s->windowFramebuffer) {
        return s->surface->Present(0, s->width, s->height, nullptr);
    }
    return s->surface->Present(s->presentFbo, s->width, s->height, dirtyRegion);
}

bool Device::KeepsBackBuffer() const {
    // A swap leaves the window's own back buffer undefined, while a separate framebuffer keeps its
    // pixels.
    return !state_->windowFramebuffer;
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
