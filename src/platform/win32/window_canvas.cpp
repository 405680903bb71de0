// Drawing on a window from the render thread over GDI+: the window's client size, and GDI+
// surfaces made on it. Windows keeps no expose events for another thread, so the window
// always counts as painted over and the error screen draws again on every pass.

#include "draw2d/window_canvas.h"

#include <windows.h>

namespace draw2d {
namespace {

class GdiplusWindowCanvas final : public WindowCanvas {
  public:
    explicit GdiplusWindowCanvas(platform::NativeWindow window)
        : window_(reinterpret_cast<HWND>(window)) {}

    bool Size(float& width, float& height) override {
        RECT client{};
        if (window_ == nullptr || !IsWindow(window_) || !GetClientRect(window_, &client))
            return false;
        width = static_cast<float>(client.right - client.left);
        height = static_cast<float>(client.bottom - client.top);
        return true;
    }

    canvas::Surface CreateSurface() override {
        return canvas::Surface::ForWindow(nullptr, reinterpret_cast<std::uintptr_t>(window_));
    }

    bool TellsDamage() const override { return false; }
    bool Damaged() override { return true; }

  private:
    HWND window_;
};

}  // namespace

std::unique_ptr<WindowCanvas> OpenWindowCanvas(platform::NativeWindow window) {
    return std::make_unique<GdiplusWindowCanvas>(window);
}

}  // namespace draw2d
