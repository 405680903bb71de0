// Presentation: showing the back buffer in the window.

#include "blobs/gfx/device.h"
#include "blobs/gfx/gl_internal.h"
#include "blobs/gfx/shm_present.h"

namespace gfx {

using namespace device_internal;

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
        return s->presenter->Show();
    }
    if (s->windowSurface == EGL_NO_SURFACE) {
        // Off screen: the frame is complete when every draw has finished.
        glFinish();
        return true;
    }
    return eglSwapBuffers(s->egl, s->windowSurface) == EGL_TRUE;
}

}  // namespace gfx
