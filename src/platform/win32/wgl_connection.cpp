// The graphics layer's platform seam on Windows: display connections and window surfaces over
// WGL (wgl_surface.h).

#include <windows.h>

#include <memory>

#include "gfx/device_options.h"
#include "gfx/window_surface.h"
#include "platform/win32/wgl_surface.h"

namespace gfx {

namespace {

using platform::win32::WglSurface;

class WglWindowSurface final : public WindowSurface {
  public:
    explicit WglWindowSurface(std::unique_ptr<WglSurface> surface) : surface_(std::move(surface)) {}

    bool MakeCurrent() override { return surface_->MakeCurrent(); }
    void ReleaseCurrent() override { surface_->ReleaseCurrent(); }
    // The device draws into the window's own framebuffer (or, off screen, into its own
    // renderbuffer), so there is nothing to copy: swap, or finish off screen. A swap shows
    // the whole frame (WGL has no swap of part of one), so the dirty region is not used.
    bool Present(unsigned, unsigned, unsigned, const DirtyRegion*) override {
        return surface_->Present();
    }

    SurfaceInfo Info() const override {
        const WglSurface::Info info = surface_->GetInfo();
        SurfaceInfo out;
        out.windowFramebuffer = !info.offScreen;
        out.offScreen = info.offScreen;
        out.path =
            info.offScreen ? PresentationPath::OffScreenCopy : PresentationPath::WindowSurface;
        out.paced = info.paced;
        out.refreshRate = info.refreshRate;
        return out;
    }

  private:
    std::unique_ptr<WglSurface> surface_;
};

class WglConnection final : public DisplayConnection {
  public:
    explicit WglConnection(Backend backend) : backend_(backend) {}

    // Measures the rectangle around all monitors, not just the primary one. On false the outputs
    // are left untouched.
    bool ScreenSize(unsigned* width, unsigned* height) override {
        const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        const int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        if (w <= 0 || h <= 0) {
            return false;
        }
        *width = static_cast<unsigned>(w);
        *height = static_cast<unsigned>(h);
        return true;
    }

    // Width and height fall back to the client area separately: a request of 800 by 0 on a 1024 by
    // 768 window gives 800 by 768. The window's rectangle is read first, so even Headless fails
    // without a usable window. For a real window the size is only reported to the caller;
    // WglSurface::Create reads its size arguments just for a hidden window.
    std::unique_ptr<WindowSurface> CreateSurface(const SurfaceRequest& request, unsigned* width,
                                                 unsigned* height) override {
        Rect rect{};
        if (!GetWindowClientRect(request.window, &rect)) {
            return nullptr;
        }
        *width =
            request.backBufferWidth ? request.backBufferWidth : static_cast<unsigned>(rect.right);
        *height = request.backBufferHeight ? request.backBufferHeight
                                           : static_cast<unsigned>(rect.bottom);
        // A window with an empty client area and no requested size ends here, with the zero
        // already written to the outputs.
        if (*width == 0 || *height == 0) {
            return nullptr;
        }
        // Headless: a hidden window of its own carries the context; the device draws into
        // renderbuffers of its own.
        std::unique_ptr<WglSurface> surface =
            backend_ == Backend::Headless
                ? WglSurface::Create(0, static_cast<int>(*width), static_cast<int>(*height))
                : WglSurface::Create(request.window, 0, 0, request.waitForRetrace);
        if (surface == nullptr) {
            return nullptr;
        }
        return std::make_unique<WglWindowSurface>(std::move(surface));
    }

  private:
    Backend backend_;
};

}  // namespace

// Nothing is opened or checked yet: the backend is only stored, and WGL is first touched in
// CreateSurface.
std::unique_ptr<DisplayConnection> OpenDisplayConnection(Backend backend) {
    return std::make_unique<WglConnection>(backend);
}

// Lets go of whatever context the calling thread holds and deletes it if its surface is already
// gone, so it has to run on the thread that did the drawing.
void ReleaseThreadContext() {
    platform::win32::ReleaseThreadGlContext();
}

// Gives the client area with its origin at 0,0, so right and bottom are also the width and height.
// The rectangle is written only on success.
bool NativeWindowClientRect(platform::NativeWindow window, Rect* rect) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    RECT client{};
    if (window == 0 || rect == nullptr || !IsWindow(hwnd) || !GetClientRect(hwnd, &client)) {
        return false;
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = client.right - client.left;
    rect->bottom = client.bottom - client.top;
    return true;
}

}  // namespace gfx
