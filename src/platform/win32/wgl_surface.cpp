/*
 * Gives a window, or a hidden window of its own for off-screen work, an OpenGL 3.3 core context
 * and shows finished frames. Create builds everything into a State, whose destructor undoes
 * whatever part was reached, and leaves the new context current on the calling thread. From there
 * MakeCurrent and ReleaseCurrent move the context between threads, and Present swaps at once, with
 * the driver's interval or on the pacer's tick. A context that cannot be deleted because another
 * thread still holds it goes to a shared list, which ReleaseThreadGlContext clears from that
 * thread.
 */
#include "platform/win32/wgl_surface.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

// The GL types first: wglext.h uses them.
#include "platform/win32/gl_loader.h"
// clang-format off
#include <GL/wglext.h>
// clang-format on
#include "platform/win32/refresh_pacer.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kHiddenClass[] = L"QoravexBlobsGlHidden";

HWND ToHwnd(std::uintptr_t window) {
    return reinterpret_cast<HWND>(window);
}

bool RegisterHiddenClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Each window keeps one device context for its whole life, so the pixel format and the GL
    // context stay tied to the same one.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kHiddenClass;
    // Every off-screen surface registers the class again, so finding it already there is a
    // success.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// RGBA 8-8-8-8, depth 24, stencil 8, double-buffered, drawn by OpenGL into a window.
bool SetPixelFormatOn(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    if (GetPixelFormat(dc) != 0) {
        return true;  // a window's pixel format can be set once; the earlier one serves
    }
    // ChoosePixelFormat returns the nearest match, so the format set can differ from the one
    // described above.
    const int format = ChoosePixelFormat(dc, &pfd);
    return format != 0 && SetPixelFormat(dc, format, &pfd);
}

// wglCreateContextAttribsARB is only reachable through a current context: a legacy one on the
// same device context serves and is dropped right after.
HGLRC CreateCoreContext(HDC dc) {
    // The pixel format must already be set on the device context, or no context can be made. The
    // calling thread loses any context it had current, and the one returned is not current yet.
    HGLRC legacy = wglCreateContext(dc);
    if (legacy == nullptr || !wglMakeCurrent(dc, legacy)) {
        if (legacy) {
            wglDeleteContext(legacy);
        }
        return nullptr;
    }
    auto create = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
    // Stays null when the driver lacks the function or refuses version 3.3 core. The legacy
    // context is not used instead, so Create then fails.
    HGLRC core = nullptr;
    if (create != nullptr) {
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_MINOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_PROFILE_MASK_ARB,
                                  WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                                  0};
        core = create(dc, nullptr, attributes);
    }
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    return core;
}

// The refresh rate of the monitor that shows most of the window; 0 when unknown.
double MonitorRefreshRate(HWND window) {
    MONITORINFOEXW info{};
    // The size of the extended structure is what makes GetMonitorInfoW fill in szDevice, the name
    // needed to read the display mode below.
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
        return 0.0;
    }
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
        return 0.0;
    }
    // 0 and 1 stand for "the hardware's default".
    return mode.dmDisplayFrequency > 1 ? static_cast<double>(mode.dmDisplayFrequency) : 0.0;
}

// Contexts whose surface went while they were still current on another thread: WGL cannot
// delete those, so the thread deletes them when it lets go (ReleaseThreadGlContext).
std::mutex orphansMutex;
// Guarded by orphansMutex: ~State adds to it from the destroying thread, ReleaseThreadGlContext
// removes from it on the thread that held the context.
std::vector<HGLRC> orphans;

}  // namespace

// Everything one surface holds. Create can give up after any step, so the destructor tests each
// member. It goes in reverse order of creation: the context, then the device context, then the
// window, and the window only if it was made here.
struct WglSurface::State {
    HWND window = nullptr;
    bool ownWindow = false;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    std::optional<RefreshPacer> pacer;
    Info info;

    ~State() {
        if (context) {
            // This sees only the calling thread's context. One that is current elsewhere makes the
            // delete below fail and is put on the orphan list.
            if (wglGetCurrentContext() == context) {
                wglMakeCurrent(nullptr, nullptr);
            }
            if (!wglDeleteContext(context)) {
                std::lock_guard<std::mutex> lock(orphansMutex);
                orphans.push_back(context);
            }
        }
        if (dc) {
            ReleaseDC(window, dc);
        }
        if (ownWindow && window) {
            DestroyWindow(window);
        }
    }
};

// The handle is read before the release, because it is the key for the search. A context whose
// surface still lives is not in the list: it is only released and can be made current again.
void ReleaseThreadGlContext() {
    HGLRC current = wglGetCurrentContext();
    if (current == nullptr) {
        return;
    }
    wglMakeCurrent(nullptr, nullptr);
    std::lock_guard<std::mutex> lock(orphansMutex);
    const auto found = std::find(orphans.begin(), orphans.end(), current);
    if (found != orphans.end()) {
        wglDeleteContext(current);
        orphans.erase(found);
    }
}

WglSurface::WglSurface(std::unique_ptr<State> state) : state_(std::move(state)) {}
WglSurface::~WglSurface() = default;

// A window of 0 asks for a hidden one of the given size; with a real window width and height are
// ignored. The new context stays current on the calling thread, so another thread can take it only
// after ReleaseCurrent here.
std::unique_ptr<WglSurface> WglSurface::Create(std::uintptr_t window, int width, int height,
                                               bool waitForRetrace) {
    auto s = std::make_unique<State>();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (window == 0) {
        if (width <= 0 || height <= 0 || !RegisterHiddenClass(instance)) {
            return nullptr;
        }
        s->window = CreateWindowExW(0, kHiddenClass, L"", WS_POPUP, 0, 0, width, height, nullptr,
                                    nullptr, instance, nullptr);
        s->ownWindow = true;
        s->info.offScreen = true;
    } else {
        s->window = ToHwnd(window);
    }
    if (s->window == nullptr || !IsWindow(s->window)) {
        return nullptr;
    }
    s->dc = GetDC(s->window);
    if (s->dc == nullptr || !SetPixelFormatOn(s->dc)) {
        return nullptr;
    }
    s->context = CreateCoreContext(s->dc);
    // LoadGlFunctions comes last because WGL hands out function addresses only while a context is
    // current.
    if (s->context == nullptr || !wglMakeCurrent(s->dc, s->context) || !LoadGlFunctions()) {
        return nullptr;
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    s->info.renderer = renderer ? renderer : "";

    if (!s->info.offScreen) {
        s->info.refreshRate = MonitorRefreshRate(s->window);
        auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(
            reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
        if (waitForRetrace) {
            // The pacer learns whether the driver accepted an interval of 1. Its own refresh rate
            // then replaces the monitor's, so callers see the rate it works with.
            const bool intervalSet = swapInterval != nullptr && swapInterval(1);
            s->pacer.emplace(s->info.refreshRate, intervalSet);
            s->info.refreshRate = s->pacer->RefreshRate();
            s->info.paced = s->pacer->OwnPacing();
        } else if (swapInterval != nullptr) {
            // Turns off waiting in the driver as well. With no pacer made, Present then swaps
            // straight away.
            swapInterval(0);
        }
    }
    return std::unique_ptr<WglSurface>(new WglSurface(std::move(s)));
}

// Skips the switch when this thread already has the context. It fails while another thread holds
// it, so that thread must call ReleaseCurrent first.
bool WglSurface::MakeCurrent() {
    if (wglGetCurrentContext() == state_->context) {
        return true;
    }
    return wglMakeCurrent(state_->dc, state_->context) != FALSE;
}

void WglSurface::ReleaseCurrent() {
    // Leaves the context of another surface alone if that is what the thread has current.
    if (wglGetCurrentContext() != state_->context) {
        return;
    }
    // Must come before the release: a GL call needs a current context to act on.
    glFlush();
    wglMakeCurrent(nullptr, nullptr);
}

// Needs this surface's context current on the calling thread, since glFinish acts on whichever
// context that is.
bool WglSurface::Present() {
    State* s = state_.get();
    if (s->info.offScreen) {
        glFinish();  // off screen: the frame is complete when every draw has finished
        return true;
    }
    if (!s->pacer) {
        return SwapBuffers(s->dc) != FALSE;  // shown at once
    }
    if (s->pacer->OwnPacing()) {
        // The frame is drawn before the wait, so it shows on its tick, not a frame late.
        glFinish();
        s->pacer->WaitForTick();
    }
    const bool shown = SwapBuffers(s->dc) != FALSE;
    // The pacer is told after every swap, even a failed one; the result goes to the caller
    // separately.
    s->pacer->Swapped();
    return shown;
}

WglSurface::Info WglSurface::GetInfo() const {
    Info info = state_->info;
    if (state_->pacer) {
        // The value stored by Create may be out of date, so the pacer's present answer replaces it
        // in the copy.
        info.paced = state_->pacer->OwnPacing();
    }
    return info;
}

}  // namespace platform::win32
