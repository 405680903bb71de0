// The error screen's window canvas over GDI+: the client size, surfaces that draw into the
// window, and no window at all.

#include "draw2d/window_canvas.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/window_damage.h"

namespace {

TEST(WindowCanvas, DrawsIntoTheWindowOfItsClientSize) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 120, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    {
        const auto canvas = draw2d::OpenWindowCanvas(reinterpret_cast<std::uintptr_t>(window));
        float width = 0, height = 0;
        ASSERT_TRUE(canvas->Size(width, height));
        EXPECT_EQ(width, 200.0f);
        EXPECT_EQ(height, 120.0f);
        canvas::Surface surface = canvas->CreateSurface();
        ASSERT_TRUE(surface.IsOk());
        EXPECT_EQ(surface.Clear(0xFF000000), canvas::Result::Ok);
        // A paint request noted by the window procedure is damage, seen once.
        EXPECT_TRUE(canvas->TellsDamage());
        EXPECT_FALSE(canvas->Damaged());
        platform::win32::NoteWindowPainted();
        EXPECT_TRUE(canvas->Damaged());
        EXPECT_FALSE(canvas->Damaged());
    }
    DestroyWindow(window);
    // A window that has gone: no size, no surface, and no crash.
    const auto gone = draw2d::OpenWindowCanvas(reinterpret_cast<std::uintptr_t>(window));
    float width = 7, height = 7;
    EXPECT_FALSE(gone->Size(width, height));
    EXPECT_EQ(width, 7.0f);
}

TEST(WindowCanvas, NoWindowDrawsNothing) {
    const auto canvas = draw2d::OpenWindowCanvas(0);
    ASSERT_NE(canvas, nullptr);
    float width = 0, height = 0;
    EXPECT_FALSE(canvas->Size(width, height));
    EXPECT_FALSE(canvas->CreateSurface().IsOk());
}

}  // namespace
