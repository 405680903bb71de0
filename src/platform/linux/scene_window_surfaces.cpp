/*
 * Puts a finished off-screen frame onto Wayland outputs by a GPU copy into each output's EGL
 * window surface. Open finds the display and config, the caller makes a context with them, and
 * Start hands the presenter four static callbacks with this object as their context. Present
 * stores the frame's framebuffer and runs the presenter, which works through those callbacks to
 * make, draw, show and release surfaces. Stop must come while the context still exists, and the
 * display is terminated only after that.
 */
#include "platform/linux/scene_window_surfaces.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "gfx/device_options.h"
#include "platform/linux/egl_config_choice.h"
#include "platform/linux/egl_display_users.h"

namespace gfx {
namespace {

using platform::wayland::SceneRect;

// The config with exactly 8-bit colour among the window configs for OpenGL.
bool ChooseSceneConfig(EGLDisplay display, EGLConfig* chosen) {
    const auto attributes = WindowConfigAttributes(0);  // drawn off screen: no depth needed
    EGLConfig configs[64];
    EglConfigSizes sizes[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes.data(), configs, 64, &count) || count <= 0) {
        return false;
    }
    // sizes[i] describes configs[i], so the index chosen from the sizes also picks the config.
    // eglChooseConfig returns at most the 64 that fit.
    for (EGLint i = 0; i < count; ++i) {
        EglConfigSizes& s = sizes[i];
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &s.red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &s.green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &s.blue);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &s.alpha);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &s.depth);
        eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &s.stencil);
    }
    const int index = ChooseExactEightBitConfig({sizes, static_cast<size_t>(count)});
    if (index < 0) {
        return false;
    }
    *chosen = configs[index];
    return true;
}

}  // namespace

bool WindowSurfaceForced() {
    if (GetCapLimits().noOffScreenCopy) {
        return true;
    }
    const char* value = std::getenv("BLOBS_WINDOW_SURFACE");
    // Only the exact text "1" turns this on; unset, empty or "true" does not.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::unique_ptr<SceneWindowSurfaces> SceneWindowSurfaces::Open() {
    void* native = platform::wayland::SceneNativeDisplay();
    if (native == nullptr) {
        return nullptr;
    }
    const EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_WAYLAND_KHR, native, nullptr);
    if (display == EGL_NO_DISPLAY || !InitializeEgl(display)) {
        return nullptr;
    }
    EGLConfig config = nullptr;
    if (!ChooseSceneConfig(display, &config)) {
        // Gives back the display taken by InitializeEgl; on success the destructor does this
        // instead.
        TerminateEgl(display);
        return nullptr;
    }
    return std::unique_ptr<SceneWindowSurfaces>(new SceneWindowSurfaces(display, config));
}

SceneWindowSurfaces::SceneWindowSurfaces(EGLDisplay display, EGLConfig config)
    : display_(display),
      config_(config),
      swapWithDamage_(epoxy_has_egl_extension(display, "EGL_KHR_swap_buffers_with_damage")) {}

SceneWindowSurfaces::~SceneWindowSurfaces() {
    // The surfaces belong to display_ and Release still uses it, so the presenter goes before the
    // display.
    Stop();
    TerminateEgl(display_);
}

bool SceneWindowSurfaces::Start(EGLContext context) {
    // Set before the windows are opened, because Make binds each new surface to this context.
    context_ = context;
    platform::wayland::SceneWindowCalls calls;
    calls.context = this;
    calls.make = Make;
    calls.draw = Draw;
    calls.show = Show;
    calls.release = Release;
    presenter_ = platform::wayland::FramePresenter::OpenWindows(calls);
    return presenter_ != nullptr;
}

void SceneWindowSurfaces::Stop() {
    presenter_.reset();
}

bool SceneWindowSurfaces::Present(unsigned frameFramebuffer, const SceneRect& damage) {
    if (presenter_ == nullptr) {
        return false;
    }
    // Draw reads this member during the call below, since its arguments carry only the surface,
    // source and size.
    frameFramebuffer_ = frameFramebuffer;
    const bool shown = presenter_->Present(nullptr, nullptr, &damage, 1);
    // The device goes on drawing off screen; no output's surface needs to stay bound.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    return shown;
}

void* SceneWindowSurfaces::Make(void* self, void* window) {
    auto* s = static_cast<SceneWindowSurfaces*>(self);
    const EGLSurface surface =
        eglCreatePlatformWindowSurfaceEXT(s->display_, s->config_, window, nullptr);
    if (surface == EGL_NO_SURFACE) {
        return nullptr;
    }
    // The presenter paces the frames by the compositor's frame callbacks itself: a swap must
    // not wait for one of its own, which never comes while the output is hidden.
    if (!eglMakeCurrent(s->display_, surface, surface, s->context_) ||
        !eglSwapInterval(s->display_, 0)) {
        // The surface may already be current, so it is unbound before it is destroyed; the context
        // stays current without one.
        eglMakeCurrent(s->display_, EGL_NO_SURFACE, EGL_NO_SURFACE, s->context_);
        eglDestroySurface(s->display_, surface);
        return nullptr;
    }
    return surface;
}

bool SceneWindowSurfaces::Draw(void* self, void* surface, const SceneRect& source, int width,
                               int height) {
    auto* s = static_cast<SceneWindowSurfaces*>(self);
    // Framebuffer 0 means the surface that is current, so binding this output's surface selects
    // where the blit lands.
    if (!eglMakeCurrent(s->display_, surface, surface, s->context_)) {
        return false;
    }
    // The device keeps its draw framebuffer and scissor state cached: both come back as found.
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // A scissor left on would clip the blit to the device's rectangle.
    if (scissor) {
        glDisable(GL_SCISSOR_TEST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s->frameFramebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The frame's top row first; the window's bottom row first. A part larger than the output
    // (another output has a larger scale) is filtered down.
    const bool scaled = source.right - source.left != width || source.bottom - source.top != height;
    // The destination's y runs from height down to 0, which flips the picture: the frame's row 0
    // lands at the top of the window. Equal sizes copy pixel for pixel; a 3840x2160 source on a
    // 1920x1080 output takes the linear filter.
    glBlitFramebuffer(source.left, source.top, source.right, source.bottom, 0, height, width, 0,
                      GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    return true;
}

bool SceneWindowSurfaces::Show(void* self, void* surface, const SceneRect& damage) {
    auto* s = static_cast<SceneWindowSurfaces*>(self);
    if (s->swapWithDamage_) {
        EGLint height = 0;
        // The height converts the top-based damage: with 1080 rows, damage from 100 to 300 gives y
        // = 780 and a height of 200.
        eglQuerySurface(s->display_, surface, EGL_HEIGHT, &height);
        // EGL counts rows from the bottom.
        EGLint rect[4] = {damage.left, height - damage.bottom, damage.right - damage.left,
                          damage.bottom - damage.top};
        return eglSwapBuffersWithDamageKHR(s->display_, surface, rect, 1) == EGL_TRUE;
    }
    // Without the extension the whole surface is posted and `damage` goes unused.
    return eglSwapBuffers(s->display_, surface) == EGL_TRUE;
}

void SceneWindowSurfaces::Release(void* self, void* surface) {
    auto* s = static_cast<SceneWindowSurfaces*>(self);
    // EGL puts off destroying a surface that is still current, so it is unbound first, keeping the
    // thread's context current.
    if (eglGetCurrentSurface(EGL_DRAW) == surface) {
        eglMakeCurrent(s->display_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglGetCurrentContext());
    }
    eglDestroySurface(s->display_, surface);
}

}  // namespace gfx
