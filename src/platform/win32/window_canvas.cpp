// Drawing on a window from the render thread over GDI+: the window's client size, GDI+
// surfaces made on it, and the window's paint requests (counted by its window procedure,
// window_damage.h) as the sign that it was painted over.

#include "draw2d/window_canvas.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/window_damage.h"

namespace draw2d {
namespace {

class GdiplusWindowCanvas final : public WindowCanvas {
  public:
    explicit GdiplusWindowCanvas(platform::NativeWindow window)
        : window_(reinterpret_cast<HWND>(window)),
          paintsSeen_(platform::win32::WindowPaintCount()) {}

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

    bool TellsDamage() const override { return window_ != nullptr; }

    bool Damaged() override {
        const uint64_t paints = platform::win32::WindowPaintCount();
        const bool damaged = paints != paintsSeen_;
        paintsSeen_ = paints;
        return damaged;
    }

  private:
    HWND window_;
    uint64_t paintsSeen_;
};

}  // namespace

std::unique_ptr<WindowCanvas> OpenWindowCanvas(platform::NativeWindow window) {
    return std::make_unique<GdiplusWindowCanvas>(window);
}

}  // namespace draw2d
