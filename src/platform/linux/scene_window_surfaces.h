#pragma once

// The Wayland scene shown through EGL window surfaces, one per output (a hardware driver): the
// device's frame, drawn off screen, is copied on the GPU into each output's surface and
// swapped there on the compositor's frame callbacks, so nothing is read back.

#include <epoxy/egl.h>

#include <memory>

#include "platform/linux/wayland/wayland_scene.h"

namespace gfx {

class SceneWindowSurfaces {
  public:
    // The EGL display on the compositor's connection and its exact 8-bit window config. Null
    // when no scene is open or EGL offers no such config there.
    static std::unique_ptr<SceneWindowSurfaces> Open();
    ~SceneWindowSurfaces();
    SceneWindowSurfaces(const SceneWindowSurfaces&) = delete;
    SceneWindowSurfaces& operator=(const SceneWindowSurfaces&) = delete;

    EGLDisplay Display() const { return display_; }
    EGLConfig Config() const { return config_; }

    // The outputs' surfaces for `context` (made on Display() with Config()), which stays the
    // caller's. False when no scene is open.
    bool Start(EGLContext context);
    // Shows `frameFramebuffer` (the scene, top row first) on every output ready for a frame;
    // `damage` is the part of the scene that changed. The context is current on this thread.
    bool Present(unsigned frameFramebuffer, const platform::wayland::SceneRect& damage);
    // Releases every output's surface (before the context goes).
    void Stop();

  private:
    SceneWindowSurfaces(EGLDisplay display, EGLConfig config);

    static void* Make(void* self, void* window);
    static bool Draw(void* self, void* surface, const platform::wayland::SceneRect& source,
                     int width, int height);
    static bool Show(void* self, void* surface, const platform::wayland::SceneRect& damage);
    static void Release(void* self, void* surface);

    EGLDisplay display_;
    EGLConfig config_;
    EGLContext context_ = EGL_NO_CONTEXT;
    unsigned frameFramebuffer_ = 0;  // during Present
    bool swapWithDamage_ = false;    // EGL_KHR_swap_buffers_with_damage
    std::unique_ptr<platform::wayland::FramePresenter> presenter_;
};

// True when frames are to go through a window's own surface even with a software renderer:
// a test's cap limit, or BLOBS_WINDOW_SURFACE=1 in the environment (how the end-to-end tests
// run the hardware drivers' path on these machines).
bool WindowSurfaceForced();

}  // namespace gfx
