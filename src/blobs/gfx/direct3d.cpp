#include "blobs/gfx/direct3d.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <map>
#include <mutex>

#include "blobs/gfx/gl_internal.h"
#include "blobs/gfx/presentation_path.h"
#include "blobs/gfx/refresh_rate.h"
#include "blobs/gfx/shm_present.h"
#include "blobs/gfx/x11_util.h"

namespace gfx {

// device.cpp: wraps a context that is current on this thread into a device.
Device* MakeDevice(Direct3D* direct3d, Device::State* state);

namespace {

// Several Direct3D objects may share one EGL display (the surfaceless one always), and
// eglTerminate would end them all; so the display is terminated when its last user goes.
std::mutex eglUsersMutex;
std::map<EGLDisplay, int> eglUsers;

bool InitializeEgl(EGLDisplay display) {
    std::lock_guard<std::mutex> lock(eglUsersMutex);
    int& users = eglUsers[display];
    if (users == 0 && !eglInitialize(display, nullptr, nullptr)) {
        eglUsers.erase(display);
        return false;
    }
    ++users;
    return true;
}

void TerminateEgl(EGLDisplay display) {
    std::lock_guard<std::mutex> lock(eglUsersMutex);
    auto found = eglUsers.find(display);
    if (found == eglUsers.end()) {
        return;
    }
    if (--found->second == 0) {
        eglTerminate(display);
        eglUsers.erase(found);
    }
}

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
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 16,
                                 EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, configs, 64, &count) || count == 0) {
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

// The EGL surface of an X window. The window may belong to another client that destroys it at
// any moment, and the driver does not survive making a surface for a window that is gone (it
// writes through the null reply of its own window query). So the server is grabbed from the
// check that the window exists until the surface is made: no other client can destroy it in
// between. The driver talks to the server on `xdisplay`'s own connection, which the grab does
// not hold up.
EGLSurface CreateWindowSurface(Display* xdisplay, EGLDisplay egl, EGLConfig config,
                               unsigned long window) {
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

}  // namespace

Direct3D::Direct3D(Platform* platform) : platform_(platform) {}

Direct3D::~Direct3D() {
    if (platform_->x11 != EGL_NO_DISPLAY) {
        TerminateEgl(platform_->x11);
    }
    if (platform_->xdisplay) {
        // Errors of a window that vanished while drawing surface here at the latest.
        XErrorTrap trap;
        XSync(platform_->xdisplay, False);
        XCloseDisplay(platform_->xdisplay);
    }
    delete platform_;
}

Direct3D* Direct3DCreate9(unsigned sdkVersion) {
    if (sdkVersion != SDK_VERSION) {
        return nullptr;
    }
    auto* platform = new Direct3D::Platform;
    platform->backend = GetBackend();
    if (platform->backend == Backend::X11) {
        platform->xdisplay = XOpenDisplay(nullptr);
        if (platform->xdisplay == nullptr) {
            delete platform;
            return nullptr;
        }
    }
    EGLDisplay surfaceless =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (surfaceless != EGL_NO_DISPLAY && InitializeEgl(surfaceless)) {
        platform->surfaceless = surfaceless;
        platform->surfacelessNoConfig =
            HasExtension(eglQueryString(surfaceless, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
    } else if (platform->backend == Backend::Headless) {
        delete platform;
        return nullptr;
    }
    return new Direct3D(platform);
}

bool Direct3D::GetDeviceCaps(unsigned adapter, DevType type, Caps* caps) {
    if (adapter != ADAPTER_DEFAULT || type != DEVTYPE_HAL || caps == nullptr) {
        return false;
    }
    const CapLimits limits = GetCapLimits();
    *caps = Caps{};
    caps->deviceType = type;
    caps->adapterOrdinal = adapter;
    // GL 3.3 core guarantees at least 8 draw buffers; the callers use up to 4.
    caps->NumSimultaneousRTs = kMaxRenderTargets;
    if (limits.maxSimultaneousRTs >= 0) {
        caps->NumSimultaneousRTs = std::min<Dword>(caps->NumSimultaneousRTs,
                                                   static_cast<Dword>(limits.maxSimultaneousRTs));
    }
    // Vertex processing is what GL's vertex stage does; a test can take it away.
    caps->VertexProcessingCaps = limits.noVertexProcessing ? 0 : 0x1FF;
    // The largest texture is known once a device exists (Device::GetDeviceCaps).
    caps->MaxTextureWidth = caps->MaxTextureHeight = 0;
    return true;
}

bool Direct3D::CheckDeviceFormat(unsigned adapter, DevType type, Format, Dword usage,
                                 ResourceType resourceType, Format checkFormat) {
    if (adapter != ADAPTER_DEFAULT || type != DEVTYPE_HAL) {
        return false;
    }
    if (resourceType != RTYPE_TEXTURE && resourceType != RTYPE_CUBETEXTURE &&
        resourceType != RTYPE_SURFACE) {
        return false;
    }
    if (checkFormat == FMT_D16) {
        return resourceType == RTYPE_SURFACE && (usage & USAGE_DEPTHSTENCIL) != 0;
    }
    if (FindGlFormat(checkFormat) == nullptr || (usage & USAGE_DEPTHSTENCIL) != 0) {
        return false;
    }
    if ((usage & USAGE_RENDERTARGET) && checkFormat == FMT_R16F &&
        GetCapLimits().noR16FRenderTarget) {
        return false;
    }
    return true;
}

bool Direct3D::GetAdapterDisplayMode(unsigned adapter, DisplayMode* mode) {
    if (adapter != ADAPTER_DEFAULT || mode == nullptr) {
        return false;
    }
    *mode = DisplayMode{};
    mode->format = FMT_X8R8G8B8;
    mode->refreshRate = 60;
    if (platform_->xdisplay) {
        const int screen = DefaultScreen(platform_->xdisplay);
        mode->width = static_cast<unsigned>(DisplayWidth(platform_->xdisplay, screen));
        mode->height = static_cast<unsigned>(DisplayHeight(platform_->xdisplay, screen));
    } else {
        mode->width = 1920;
        mode->height = 1080;
    }
    return true;
}

bool Direct3D::CreateDevice(unsigned adapter, DevType type, unsigned long focusWindow,
                            Dword behaviorFlags, PresentParameters* params, Device** device) {
    if (device == nullptr) {
        return false;
    }
    *device = nullptr;
    if (adapter != ADAPTER_DEFAULT || type != DEVTYPE_HAL || params == nullptr) {
        return false;
    }
    if ((behaviorFlags & (CREATE_HARDWARE_VERTEXPROCESSING | CREATE_SOFTWARE_VERTEXPROCESSING)) ==
        0) {
        return false;
    }
    if ((behaviorFlags & CREATE_HARDWARE_VERTEXPROCESSING) && GetCapLimits().noVertexProcessing) {
        return false;
    }
    const unsigned long window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    if (window == 0) {
        return false;
    }

    auto* state = new Device::State;
    state->platform = platform_;
    state->window = window;
    EGLDisplay egl = platform_->surfaceless;
    EGLConfig config = nullptr;
    unsigned clientWidth = 0, clientHeight = 0;

    if (platform_->backend == Backend::X11) {
        XWindowAttributes attributes{};
        bool ok;
        {
            XErrorTrap trap;
            ok = XGetWindowAttributes(platform_->xdisplay, window, &attributes) != 0;
            ok = !trap.Failed(platform_->xdisplay) && ok;
        }
        if (!ok) {
            delete state;
            return false;
        }
        clientWidth = static_cast<unsigned>(attributes.width);
        clientHeight = static_cast<unsigned>(attributes.height);
        const unsigned width = params->BackBufferWidth ? params->BackBufferWidth : clientWidth;
        const unsigned height = params->BackBufferHeight ? params->BackBufferHeight : clientHeight;
        // A software renderer draws off screen and shows the frame through shared memory; a
        // hardware one draws into the window's own surface.
        if (!GetCapLimits().noSharedMemoryPresent && platform_->surfaceless != EGL_NO_DISPLAY &&
            ChoosePresentationPath(
                SurfacelessRenderer(platform_->surfaceless, platform_->surfacelessNoConfig)) ==
                PresentationPath::SharedMemory) {
            bool windowGone = false;
            state->presenter = ShmPresenter::Create(window, width, height, &windowGone);
            if (windowGone) {
                delete state;  // its owner ended it: nothing can be shown in it any more
                return false;
            }
        }
        state->monitorRefreshRate = MonitorRefreshRate(platform_->xdisplay, window);
        if (state->presenter == nullptr) {
            // The window's own surface, on the X11 display of EGL.
            if (platform_->x11 == EGL_NO_DISPLAY) {
                EGLDisplay x11 =
                    eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, platform_->xdisplay, nullptr);
                if (x11 != EGL_NO_DISPLAY && InitializeEgl(x11)) {
                    platform_->x11 = x11;
                }
            }
            egl = platform_->x11;
            if (egl == EGL_NO_DISPLAY ||
                !ChooseWindowConfig(egl, XVisualIDFromVisual(attributes.visual), &config)) {
                delete state;
                return false;
            }
            state->windowSurface = CreateWindowSurface(platform_->xdisplay, egl, config, window);
            if (state->windowSurface == EGL_NO_SURFACE) {
                delete state;
                return false;
            }
            state->windowFramebuffer = true;
        }
    } else {
        if (egl == EGL_NO_DISPLAY) {
            delete state;
            return false;
        }
        Rect rect;
        if (!GetWindowClientRect(window, &rect)) {
            delete state;
            return false;
        }
        clientWidth = static_cast<unsigned>(rect.right);
        clientHeight = static_cast<unsigned>(rect.bottom);
    }
    if (state->presenter || platform_->backend == Backend::Headless) {
        if (!platform_->surfacelessNoConfig) {
            const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLint count = 0;
            if (!eglChooseConfig(egl, attributes, &config, 1, &count) || count == 0) {
                delete state->presenter;
                delete state;
                return false;
            }
        }
    }
    state->egl = egl;

    state->width = params->BackBufferWidth ? params->BackBufferWidth : clientWidth;
    state->height = params->BackBufferHeight ? params->BackBufferHeight : clientHeight;
    if (state->width == 0 || state->height == 0) {
        if (state->windowSurface != EGL_NO_SURFACE) {
            eglDestroySurface(egl, state->windowSurface);
        }
        delete state->presenter;
        delete state;
        return false;
    }

    state->context = CreateCoreContext(egl, config ? config : EGL_NO_CONFIG_KHR);
    if (state->context == EGL_NO_CONTEXT) {
        if (state->windowSurface != EGL_NO_SURFACE) {
            eglDestroySurface(egl, state->windowSurface);
        }
        delete state->presenter;
        delete state;
        return false;
    }
    if (!eglMakeCurrent(egl, state->windowSurface, state->windowSurface, state->context)) {
        eglDestroyContext(egl, state->context);
        if (state->windowSurface != EGL_NO_SURFACE) {
            eglDestroySurface(egl, state->windowSurface);
        }
        delete state->presenter;
        delete state;
        return false;
    }
    if (const GLubyte* name = glGetString(GL_RENDERER)) {
        state->renderer = reinterpret_cast<const char*>(name);
    }
    const bool waitForRetrace = params->PresentationInterval != PRESENT_INTERVAL_IMMEDIATE;
    if (state->windowSurface != EGL_NO_SURFACE) {
        eglSwapInterval(egl, waitForRetrace ? 1 : 0);
    }
    // No retrace comes from a software renderer: Present keeps to the monitor's refresh.
    if (waitForRetrace && platform_->backend == Backend::X11 &&
        IsSoftwareRenderer(state->renderer)) {
        state->schedule.emplace(state->monitorRefreshRate);
    }

    Device* made = MakeDevice(this, state);  // takes over the state, cleans up on failure
    if (made == nullptr) {
        return false;
    }
    params->BackBufferWidth = state->width;
    params->BackBufferHeight = state->height;
    if (params->BackBufferFormat == FMT_UNKNOWN) {
        params->BackBufferFormat = FMT_A8R8G8B8;
    }
    *device = made;
    return true;
}

}  // namespace gfx
