// Presentation: showing the back buffer in the window.

#include "blobs/gfx/device.h"
#include "blobs/gfx/gl_internal.h"
#include "blobs/gfx/shm_present.h"

namespace gfx {

using namespace device_internal;

namespace {

// Sleeps until the tick on which the frame is to be shown.
void WaitForTick(Device::State* s) {
    if (s->schedule) {
        SleepUntil(s->schedule->Next(SteadyNow()));
    }
}

}  // namespace

bool Device::Present(const Rect*, const Rect*, unsigned long, const void*) {
    if (!Bind(this)) {
        return false;
    }
    State* s = state_;
    if (s->presenter) {
        // Row 0 of the back buffer is the top, as in the shared image.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s->presentFbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, static_cast<GLsizei>(s->width), static_cast<GLsizei>(s->height), GL_BGRA,
                     GL_UNSIGNED_BYTE, s->presenter->Pixels());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        WaitForTick(s);
        return s->presenter->Show();
    }
    if (s->windowSurface == EGL_NO_SURFACE) {
        // Off screen: the frame is complete when every draw has finished.
        glFinish();
        return true;
    }
    if (s->schedule) {
        glFinish();
        WaitForTick(s);
    }
    return eglSwapBuffers(s->egl, s->windowSurface) == EGL_TRUE;
}

Device::PresentationInfo Device::GetPresentationInfo() const {
    const State* s = state_;
    PresentationInfo info;
    info.offScreen = s->presenter == nullptr && s->windowSurface == EGL_NO_SURFACE;
    info.path = s->presenter ? PresentationPath::SharedMemory : PresentationPath::WindowSurface;
    info.paced = s->schedule.has_value();
    info.refreshRate = s->schedule ? s->schedule->RefreshRate() : s->monitorRefreshRate;
    info.renderer = s->renderer;
    return info;
}

}  // namespace gfx
