// The Linux side of the graphics layer's surface seam (gfx/window_surface.h): OpenGL 3.3 core
// contexts through EGL; frames shown through the X window's EGL surface (a hardware driver,
// swap interval 1) or read back and put into the window through MIT-SHM on the ticks of the
// monitor's RandR refresh rate (a software renderer); the Wayland host's scene drawn off
// screen and copied on the compositor's frame callbacks into every output's EGL window surface
// (a hardware driver) or shared-memory buffers (a software renderer); headless contexts on
// EGL's surfaceless platform with no window at all.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gfx/present_schedule.h"
#include "gfx/window_surface.h"
#include "platform/linux/egl_config_choice.h"
#include "platform/linux/egl_display_users.h"
#include "platform/linux/refresh_rate.h"
#include "platform/linux/scene_window_surfaces.h"
#include "platform/linux/shm_present.h"
#include "platform/linux/wayland/wayland_scene.h"
#include "platform/linux/x11_util.h"

namespace gfx {
namespace {

bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) {
            return true;
        }
    }
    return false;
}

EGLContext CreateCoreContext(EGLDisplay display, EGLConfig config) {
    if (!eglBindAPI(EGL_OPENGL_API)) {
        return EGL_NO_CONTEXT;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

// An 8-bit colour config with a depth buffer of at least 16 bits whose native visual is the
// window's own (an X window only takes a surface of its own visual).
bool ChooseWindowConfig(EGLDisplay display, VisualID visual, EGLConfig* chosen) {
    const auto attributes = WindowConfigAttributes(16);
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes.data(), configs, 64, &count) || count == 0) {
        return false;
    }
    for (EGLint i = 0; i < count; ++i) {
        EGLint id = 0;
        if (eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &id) &&
            static_cast<VisualID>(id) == visual) {
            *chosen = configs[i];
            return true;
        }
    }
    return false;
}

// The renderer of the surfaceless display, asked once per process on a context of its own
// (the thread's current context is restored afterwards). Empty when no context can be made.
std::string SurfacelessRenderer(EGLDisplay display, bool noConfig) {
    static std::mutex mutex;
    static bool asked = false;
    static std::string renderer;
    std::lock_guard<std::mutex> lock(mutex);
    if (asked) {
        return renderer;
    }
    asked = true;
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!noConfig) {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, attributes, &config, 1, &count) || count == 0) {
            return renderer;
        }
    }
    const EGLDisplay previousDisplay = eglGetCurrentDisplay();
    const EGLContext previousContext = eglGetCurrentContext();
    const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    const EGLContext context = CreateCoreContext(display, config);
    if (context == EGL_NO_CONTEXT) {
        return renderer;
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (const GLubyte* name = glGetString(GL_RENDERER)) {
            renderer = reinterpret_cast<const char*>(name);
        }
    }
    if (previousContext != EGL_NO_CONTEXT) {
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    } else {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
    return renderer;
}

// The process-wide surfaceless display (shared by every connection and never terminated by
// one: that would unload the driver while another connection draws).
struct Surfaceless {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool noConfig = false;  // EGL_KHR_no_config_context
};

class EglSurface final : public WindowSurface {
  public:
    EglSurface(EGLDisplay display, EGLContext context, EGLSurface surface, ShmPresenter* presenter,
               double monitorRefreshRate)
        : display_(display),
          context_(context),
          surface_(surface),
          presenter_(presenter),
          monitorRefreshRate_(monitorRefreshRate) {}

    // The Wayland scene: frames go to its outputs' shared-memory buffers.
    void ShowOnScene(std::unique_ptr<platform::wayland::FramePresenter> scene) {
        scene_ = std::move(scene);
    }
    // The Wayland scene: frames go to its outputs' window surfaces (made on `windows`'
    // display with its config, as this surface's context is).
    bool ShowOnSceneWindows(std::unique_ptr<SceneWindowSurfaces> windows) {
        windows_ = std::move(windows);
        return windows_->Start(context_);
    }

    ~EglSurface() override {
        if (windows_) {
            windows_->Stop();  // the outputs' surfaces before the context
        }
        if (eglGetCurrentContext() == context_) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        // Still current on another thread: EGL frees it when that thread lets go.
        eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE) {
            eglDestroySurface(display_, surface_);
        }
        delete presenter_;
    }
    EglSurface(const EglSurface&) = delete;
    EglSurface& operator=(const EglSurface&) = delete;

    // Paces frames where no retrace comes (a software renderer in a window).
    void Pace(double refreshRate) { schedule_.emplace(refreshRate); }

    bool MakeCurrent() override {
        return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
    }

    void ReleaseCurrent() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    bool Present(unsigned frameFramebuffer, unsigned width, unsigned height,
                 const DirtyRegion* dirty) override {
        if (windows_) {
            return windows_->Present(frameFramebuffer, SceneDamage(width, height, dirty));
        }
        if (scene_) {
            return PresentOnScene(frameFramebuffer, width, height, dirty);
        }
        if (presenter_) {
            // Row 0 of the back buffer is the top, as in the shared image. The image keeps the
            // last frame, so only what changed is read into it and put.
            const Rect whole{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
            const Rect* rects = dirty ? dirty->rects : &whole;
            const uint32_t count = dirty ? dirty->count : 1;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFramebuffer);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(width));
            auto* pixels = static_cast<uint8_t*>(presenter_->Pixels());
            for (uint32_t i = 0; i < count; ++i) {
                const Rect r = ClipRect(rects[i], whole.right, whole.bottom);
                if (r.right > r.left && r.bottom > r.top) {
                    // The device keeps red and blue swapped (redBlueSwapped): RGBA reads
                    // the image's blue, green, red, alpha as a plain copy.
                    glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_RGBA,
                                 GL_UNSIGNED_BYTE,
                                 pixels + (static_cast<size_t>(r.top) * width + r.left) * 4);
                }
            }
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            WaitForTick();
            return presenter_->Show(rects, count);
        }
        if (surface_ == EGL_NO_SURFACE) {
            // Off screen: the frame is complete when every draw has finished.
            glFinish();
            return true;
        }
        if (schedule_) {
            glFinish();
            WaitForTick();
        }
        return eglSwapBuffers(display_, surface_) == EGL_TRUE;
    }

    SurfaceInfo Info() const override {
        SurfaceInfo info;
        info.windowFramebuffer = surface_ != EGL_NO_SURFACE;
        if (scene_ || windows_) {
            // Paced by the compositor's frame callbacks.
            info.offScreen = false;
            info.path =
                windows_ ? PresentationPath::WindowSurface : PresentationPath::OffScreenCopy;
            info.paced = true;
            info.refreshRate = monitorRefreshRate_;
            info.redBlueSwapped = scene_ != nullptr;  // wl_shm buffers take blue first
            return info;
        }
        info.offScreen = presenter_ == nullptr && surface_ == EGL_NO_SURFACE;
        info.redBlueSwapped = presenter_ != nullptr;
        info.path = presenter_ ? PresentationPath::OffScreenCopy : PresentationPath::WindowSurface;
        info.paced = schedule_.has_value();
        info.refreshRate = schedule_ ? schedule_->RefreshRate() : monitorRefreshRate_;
        return info;
    }

  private:
    // Each output reads what its buffer lacks of the frame straight into it (its buffers
    // alternate, so a buffer is behind by this frame's and the last frame's changes); the
    // compositor repaints only what changed.
    bool PresentOnScene(unsigned frameFramebuffer, unsigned width, unsigned height,
                        const DirtyRegion* dirty) {
        const platform::wayland::SceneRect* damage = nullptr;
        if (dirty != nullptr) {
            sceneDirty_.clear();  // keeps its memory: after the first frames nothing is taken
            for (uint32_t i = 0; i < dirty->count; ++i) {
                const Rect r = ClipRect(dirty->rects[i], static_cast<int32_t>(width),
                                        static_cast<int32_t>(height));
                if (r.right > r.left && r.bottom > r.top) {
                    sceneDirty_.push_back({r.left, r.top, r.right, r.bottom});
                }
            }
            // Nothing changed is not "everything": a pointer to no rectangles.
            static const platform::wayland::SceneRect kNothing{};
            damage = sceneDirty_.empty() ? &kNothing : sceneDirty_.data();
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFramebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        const bool shown = scene_->Present(
            [](void*, const platform::wayland::ScenePart& part) {
                glPixelStorei(GL_PACK_ROW_LENGTH, part.stride / 4);
                glReadPixels(
                    part.source.left, part.source.top, part.source.right - part.source.left,
                    part.source.bottom - part.source.top, GL_RGBA, GL_UNSIGNED_BYTE, part.pixels);
                glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            },
            nullptr, damage, sceneDirty_.size());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return shown;
    }

    // The bounding box of what changed in the scene (null `dirty`: everything).
    static platform::wayland::SceneRect SceneDamage(unsigned width, unsigned height,
                                                    const DirtyRegion* dirty) {
        platform::wayland::SceneRect damage{0, 0, static_cast<int>(width),
                                            static_cast<int>(height)};
        if (dirty != nullptr) {
            damage = {static_cast<int>(width), static_cast<int>(height), 0, 0};
            for (uint32_t i = 0; i < dirty->count; ++i) {
                const Rect r = ClipRect(dirty->rects[i], static_cast<int32_t>(width),
                                        static_cast<int32_t>(height));
                if (r.right > r.left && r.bottom > r.top) {
                    damage.left = std::min<int>(damage.left, r.left);
                    damage.top = std::min<int>(damage.top, r.top);
                    damage.right = std::max<int>(damage.right, r.right);
                    damage.bottom = std::max<int>(damage.bottom, r.bottom);
                }
            }
        }
        return damage;
    }

    // Sleeps until the tick on which the frame is to be shown.
    void WaitForTick() {
        if (schedule_) {
            SleepUntil(schedule_->Next(SteadyNow()));
        }
    }

    EGLDisplay display_;
    EGLContext context_;
    EGLSurface surface_;         // EGL_NO_SURFACE off screen (headless, shared memory)
    ShmPresenter* presenter_;    // owned; set when frames go through shared memory
    double monitorRefreshRate_;  // RandR's rate of the window's monitor; 0: unknown
    std::optional<PresentSchedule> schedule_;
    std::unique_ptr<platform::wayland::FramePresenter> scene_;
    std::vector<platform::wayland::SceneRect> sceneDirty_;  // the frame's changes, scene pixels
    std::unique_ptr<SceneWindowSurfaces> windows_;  // goes after the context: it ends the display
};

// The EGL surface of an X window. The window may belong to another client that destroys it at
// any moment, and the driver does not survive making a surface for a window that is gone (it
// writes through the null reply of its own window query). So the server is grabbed from the
// check that the window exists until the surface is made: no other client can destroy it in
// between. The driver talks to the server on `xdisplay`'s own connection, which the grab does
// not hold up.
EGLSurface CreateWindowSurface(Display* xdisplay, EGLDisplay egl, EGLConfig config,
                               platform::NativeWindow window) {
    EGLSurface surface = EGL_NO_SURFACE;
    XGrabServer(xdisplay);
    {
        XErrorTrap trap;
        XWindowAttributes attributes{};
        const bool exists =
            XGetWindowAttributes(xdisplay, window, &attributes) != 0 && !trap.Failed(xdisplay);
        if (exists) {
            EGLNativeWindowType native = window;
            surface = eglCreateWindowSurface(egl, config, native, nullptr);
            if (trap.Failed(xdisplay) && surface != EGL_NO_SURFACE) {
                eglDestroySurface(egl, surface);
                surface = EGL_NO_SURFACE;
            }
        }
    }
    XUngrabServer(xdisplay);
    XFlush(xdisplay);
    return surface;
}

class EglConnection final : public DisplayConnection {
  public:
    EglConnection(Backend backend, Display* xdisplay, Surfaceless surfaceless)
        : backend_(backend), xdisplay_(xdisplay), surfaceless_(surfaceless) {}

    ~EglConnection() override {
        if (x11_ != EGL_NO_DISPLAY) {
            TerminateEgl(x11_);
        }
        if (xdisplay_) {
            // Errors of a window that vanished while drawing surface here at the latest.
            XErrorTrap trap;
            XSync(xdisplay_, False);
            XCloseDisplay(xdisplay_);
        }
    }
    EglConnection(const EglConnection&) = delete;
    EglConnection& operator=(const EglConnection&) = delete;

    bool ScreenSize(unsigned* width, unsigned* height) override {
        if (platform::wayland::SceneSize(width, height)) {
            return true;  // the Wayland host's full screen: all its outputs
        }
        if (xdisplay_ == nullptr) {
            return false;
        }
        const int screen = DefaultScreen(xdisplay_);
        *width = static_cast<unsigned>(DisplayWidth(xdisplay_, screen));
        *height = static_cast<unsigned>(DisplayHeight(xdisplay_, screen));
        return true;
    }

    std::unique_ptr<WindowSurface> CreateSurface(const SurfaceRequest& request, unsigned* width,
                                                 unsigned* height) override;

  private:
    Backend backend_;
    Display* xdisplay_;  // own connection (X11 backend)
    Surfaceless surfaceless_;
    // X11 window surfaces, opened on the first device that needs one.
    EGLDisplay x11_ = EGL_NO_DISPLAY;
};

std::unique_ptr<WindowSurface> EglConnection::CreateSurface(const SurfaceRequest& request,
                                                            unsigned* width, unsigned* height) {
    const platform::NativeWindow window = request.window;
    EGLDisplay egl = surfaceless_.display;
    EGLConfig config = nullptr;
    EGLSurface windowSurface = EGL_NO_SURFACE;
    ShmPresenter* presenter = nullptr;
    double monitorRefreshRate = 0.0;
    unsigned clientWidth = 0, clientHeight = 0;
    std::unique_ptr<platform::wayland::FramePresenter> scene;
    std::unique_ptr<SceneWindowSurfaces> sceneWindows;

    if (backend_ == Backend::NativeWindows && platform::wayland::IsSceneWindow(window)) {
        // A hardware driver draws off screen on the compositor's EGL display and copies the
        // frame into each output's window surface; a software renderer (or a driver that
        // offers no exact 8-bit window config there) draws on the surfaceless display, and
        // the frame is read back into the outputs' shared memory.
        if (WindowSurfaceForced() || surfaceless_.display == EGL_NO_DISPLAY ||
            ChoosePresentationPath(SurfacelessRenderer(
                surfaceless_.display, surfaceless_.noConfig)) == PresentationPath::WindowSurface) {
            sceneWindows = SceneWindowSurfaces::Open();
        }
        if (sceneWindows) {
            egl = sceneWindows->Display();
            config = sceneWindows->Config();
        } else {
            scene = platform::wayland::FramePresenter::Open();
            if (egl == EGL_NO_DISPLAY || scene == nullptr) {
                return nullptr;
            }
        }
        if (!platform::wayland::SceneSize(&clientWidth, &clientHeight)) {
            return nullptr;
        }
        monitorRefreshRate = platform::wayland::SceneRefreshRate();
    } else if (backend_ == Backend::NativeWindows) {
        if (xdisplay_ == nullptr) {
            return nullptr;  // no X display (the Wayland host runs): no X window either
        }
        XWindowAttributes attributes{};
        bool ok;
        {
            XErrorTrap trap;
            ok = XGetWindowAttributes(xdisplay_, window, &attributes) != 0;
            ok = !trap.Failed(xdisplay_) && ok;
        }
        if (!ok) {
            return nullptr;
        }
        clientWidth = static_cast<unsigned>(attributes.width);
        clientHeight = static_cast<unsigned>(attributes.height);
        const unsigned w = request.backBufferWidth ? request.backBufferWidth : clientWidth;
        const unsigned h = request.backBufferHeight ? request.backBufferHeight : clientHeight;
        // A software renderer draws off screen and shows the frame through shared memory; a
        // hardware one draws into the window's own surface.
        if (!WindowSurfaceForced() && surfaceless_.display != EGL_NO_DISPLAY &&
            ChoosePresentationPath(SurfacelessRenderer(
                surfaceless_.display, surfaceless_.noConfig)) == PresentationPath::OffScreenCopy) {
            bool windowGone = false;
            presenter = ShmPresenter::Create(window, w, h, &windowGone);
            if (windowGone) {
                return nullptr;  // its owner ended it: nothing can be shown in it any more
            }
        }
        monitorRefreshRate = MonitorRefreshRate(xdisplay_, window);
        if (presenter == nullptr) {
            // The window's own surface, on the X11 display of EGL.
            if (x11_ == EGL_NO_DISPLAY) {
                EGLDisplay x11 = eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, xdisplay_, nullptr);
                if (x11 != EGL_NO_DISPLAY && InitializeEgl(x11)) {
                    x11_ = x11;
                }
            }
            egl = x11_;
            if (egl == EGL_NO_DISPLAY ||
                !ChooseWindowConfig(egl, XVisualIDFromVisual(attributes.visual), &config)) {
                return nullptr;
            }
            windowSurface = CreateWindowSurface(xdisplay_, egl, config, window);
            if (windowSurface == EGL_NO_SURFACE) {
                return nullptr;
            }
        }
    } else {
        if (egl == EGL_NO_DISPLAY) {
            return nullptr;
        }
        Rect rect;
        if (!GetWindowClientRect(window, &rect)) {
            return nullptr;
        }
        clientWidth = static_cast<unsigned>(rect.right);
        clientHeight = static_cast<unsigned>(rect.bottom);
    }
    // Everything made so far goes with this on a failure below.
    auto fail = [&]() -> std::unique_ptr<WindowSurface> {
        if (windowSurface != EGL_NO_SURFACE) {
            eglDestroySurface(egl, windowSurface);
        }
        delete presenter;
        return nullptr;
    };
    if (presenter || scene || backend_ == Backend::Headless) {
        if (!surfaceless_.noConfig) {
            const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLint count = 0;
            if (!eglChooseConfig(egl, attributes, &config, 1, &count) || count == 0) {
                return fail();
            }
        }
    }

    *width = request.backBufferWidth ? request.backBufferWidth : clientWidth;
    *height = request.backBufferHeight ? request.backBufferHeight : clientHeight;
    if (*width == 0 || *height == 0) {
        return fail();
    }

    const EGLContext context = CreateCoreContext(egl, config ? config : EGL_NO_CONFIG_KHR);
    if (context == EGL_NO_CONTEXT) {
        return fail();
    }
    auto surface =
        std::make_unique<EglSurface>(egl, context, windowSurface, presenter, monitorRefreshRate);
    if (scene) {
        surface->ShowOnScene(std::move(scene));
    }
    if (sceneWindows && !surface->ShowOnSceneWindows(std::move(sceneWindows))) {
        return nullptr;  // the scene closed meanwhile
    }
    if (!surface->MakeCurrent()) {
        return nullptr;  // the surface object frees the context, the window surface, the image
    }
    if (windowSurface != EGL_NO_SURFACE) {
        eglSwapInterval(egl, request.waitForRetrace ? 1 : 0);
    }
    // No retrace comes from a software renderer: Present keeps to the monitor's refresh.
    const GLubyte* renderer = glGetString(GL_RENDERER);
    if (request.waitForRetrace && backend_ == Backend::NativeWindows && xdisplay_ != nullptr &&
        !platform::wayland::IsSceneWindow(window) &&
        IsSoftwareRenderer(renderer ? reinterpret_cast<const char*>(renderer) : "")) {
        surface->Pace(monitorRefreshRate);
    }
    return surface;
}

}  // namespace

std::unique_ptr<DisplayConnection> OpenDisplayConnection(Backend backend) {
    Display* xdisplay = nullptr;
    if (backend == Backend::NativeWindows) {
        xdisplay = XOpenDisplay(nullptr);
        // Under the Wayland host there may be no X display at all: its scene needs none.
        if (xdisplay == nullptr && !platform::wayland::SceneOpen()) {
            return nullptr;
        }
    }
    Surfaceless surfaceless;
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY && InitializeEgl(display)) {
        surfaceless.display = display;
        surfaceless.noConfig =
            HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
    } else if (backend == Backend::Headless) {
        return nullptr;
    }
    return std::make_unique<EglConnection>(backend, xdisplay, surfaceless);
}

void ReleaseThreadContext() {
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglReleaseThread();
}

}  // namespace gfx
