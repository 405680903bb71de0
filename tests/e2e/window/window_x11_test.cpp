// Window on real X windows of a private Xvfb: Create's log, the device's pixels reaching the
// window, and windows that vanish.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "../../gpu/window/log_file.h"
#include "../gfx/x_windows.h"
#include "../gfx/xvfb_server.h"
#include "shell/window.h"

namespace window_test {
namespace {

using gfx_test::DestroyTestWindow;
using gfx_test::MapTestWindow;
using gfx_test::TestWindowPixel;

class PrivateDisplay : public gfx_test::XvfbServer {
  public:
    PrivateDisplay() : XvfbServer("800x600x24") {}
    void SetUp() override {
        XvfbServer::SetUp();
        ASSERT_TRUE(gfx_test::OpenTestDisplay());
    }
    void TearDown() override {
        gfx_test::CloseTestDisplay();
        XvfbServer::TearDown();
    }
};

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

// The window's pixel once the server has shown what the device sent over its own connection
// (or what it holds after two seconds).
unsigned long SettledPixel(platform::NativeWindow window, int x, int y, unsigned long want) {
    unsigned long pixel = 0;
    for (int i = 0; i < 200 && (pixel = TestWindowPixel(window, x, y)) != want; ++i) {
        usleep(10000);
    }
    return pixel;
}

class WindowX11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        gfx::SetBackend(gfx::Backend::NativeWindows);
        baseline_ = gfx::LiveObjectCount();
    }
    void TearDown() override {
        window_.Release();
        EXPECT_EQ(gfx::LiveObjectCount(), baseline_);
    }

    Window window_;
    int baseline_ = 0;
};

TEST_F(WindowX11Test, CreateOnAnXWindowLogsAndShowsFramesUpright) {
    LogFile log("window_x11_create");
    const platform::NativeWindow id = MapTestWindow(300, 200);
    ASSERT_TRUE(window_.Create(id));
    // A software renderer on Xvfb (no refresh rate from RandR): shared memory at 60 Hz.
    const gfx::Device::PresentationInfo info = window_.device->GetPresentationInfo();
    EXPECT_TRUE(gfx::IsSoftwareRenderer(info.renderer)) << info.renderer;
    EXPECT_EQ(log.Messages(),
              CreateEntries(300, 200, "shared memory, paced 60.00 Hz, render thread draws",
                            info.renderer));
    // Red with a green band along the bottom reaches the window the same way up.
    gfx::Device* device = window_.device;
    ASSERT_TRUE(device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
    const gfx::Rect band{0, 180, 300, 200};
    ASSERT_TRUE(device->Clear(1, &band, gfx::CLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    ASSERT_TRUE(device->Present(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(SettledPixel(id, 150, 10, 0xFF0000), 0xFF0000u);
    EXPECT_EQ(SettledPixel(id, 150, 179, 0xFF0000), 0xFF0000u);
    EXPECT_EQ(SettledPixel(id, 150, 180, 0x00FF00), 0x00FF00u);
    window_.Release();
    DestroyTestWindow(id);
}

// What the frame draws reaches the window with its channels (the device keeps 8-bit colour
// with red and blue swapped for the shared image, read back without conversion): quads of a
// colour, a render target copied onto the frame (the kept picture background's way) and the
// same render target drawn as a texture; the target also reads back as red, green, blue.
TEST_F(WindowX11Test, DrawnColoursReachTheWindowWithTheirChannels) {
    const platform::NativeWindow id = MapTestWindow(300, 200);
    ASSERT_TRUE(window_.Create(id));
    gfx::Device* device = window_.device;
    struct Coloured {
        float x, y, z, rhw;
        gfx::Color color;
    };
    struct Textured {
        float x, y, z, rhw, u, v;
    };
    const auto quad = [device](float x0, float y0, float x1, float y1, gfx::Color color) {
        const Coloured v[4] = {{x0, y0, 0, 1, color},
                               {x1, y0, 0, 1, color},
                               {x1, y1, 0, 1, color},
                               {x0, y1, 0, 1, color}};
        ASSERT_TRUE(device->SetFVF(gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE));
        ASSERT_TRUE(device->DrawPrimitiveUP(gfx::PT_TRIANGLEFAN, 2, v, sizeof(Coloured)));
    };
    constexpr gfx::Color kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

    // A 100 x 100 render target: blue, its left half red.
    gfx::Texture* target = nullptr;
    gfx::Surface* targetSurface = nullptr;
    gfx::Surface* backBuffer = nullptr;
    ASSERT_TRUE(device->CreateTexture(100, 100, 1, gfx::USAGE_RENDERTARGET, gfx::FMT_A8R8G8B8,
                                      gfx::POOL_DEFAULT, &target, nullptr));
    ASSERT_TRUE(target->GetSurfaceLevel(0, &targetSurface));
    ASSERT_TRUE(device->GetRenderTarget(0, &backBuffer));
    ASSERT_TRUE(device->SetRenderTarget(0, targetSurface));
    ASSERT_TRUE(device->Clear(0, nullptr, gfx::CLEAR_TARGET, kBlue, 1.0f, 0));
    quad(0, 0, 50, 100, kRed);
    std::vector<uint8_t> rgba(100 * 100 * 4);
    ASSERT_TRUE(device->ReadSurfaceBytes(targetSurface, rgba.data(), 100 * 4));
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2]}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{rgba[396], rgba[397], rgba[398]}), (std::vector<int>{0, 0, 255}));

    // The frame: red and blue quads, the target copied, the target drawn as a texture.
    ASSERT_TRUE(device->SetRenderTarget(0, backBuffer));
    ASSERT_TRUE(device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0));
    quad(0, 0, 100, 100, kRed);
    quad(100, 0, 200, 100, kBlue);
    const gfx::Rect copyTo{200, 0, 300, 100};
    ASSERT_TRUE(device->StretchRect(targetSurface, nullptr, backBuffer, &copyTo, gfx::TEXF_NONE));
    const Textured textured[4] = {
        {0, 100, 0, 1, 0, 0}, {100, 100, 0, 1, 1, 0}, {100, 200, 0, 1, 1, 1}, {0, 200, 0, 1, 0, 1}};
    ASSERT_TRUE(device->SetTexture(0, target));
    ASSERT_TRUE(device->SetFVF(gfx::FVF_XYZRHW | gfx::FVF_TEX1));
    ASSERT_TRUE(device->DrawPrimitiveUP(gfx::PT_TRIANGLEFAN, 2, textured, sizeof(Textured)));
    ASSERT_TRUE(device->SetTexture(0, nullptr));
    ASSERT_TRUE(device->Present(nullptr, nullptr, 0, nullptr));

    const struct {
        int x, y;
        unsigned long rgb;
    } expected[] = {{50, 50, 0xFF0000},  {150, 50, 0x0000FF}, {225, 50, 0xFF0000},
                    {275, 50, 0x0000FF}, {25, 150, 0xFF0000}, {75, 150, 0x0000FF},
                    {250, 150, 0x000000}};
    for (const auto& e : expected) {
        EXPECT_EQ(SettledPixel(id, e.x, e.y, e.rgb), e.rgb) << e.x << ", " << e.y;
    }
    std::vector<uint8_t> frame;
    ASSERT_TRUE(device->ReadBackBuffer(&frame, nullptr, nullptr));
    for (const auto& e : expected) {
        const uint8_t* p = &frame[(static_cast<size_t>(e.y) * 300 + e.x) * 4];
        EXPECT_EQ(static_cast<unsigned long>(p[0] << 16 | p[1] << 8 | p[2]), e.rgb)
            << e.x << ", " << e.y;
    }
    gfx::SafeRelease(backBuffer);
    gfx::SafeRelease(targetSurface);
    gfx::SafeRelease(target);
    window_.Release();
    DestroyTestWindow(id);
}

TEST_F(WindowX11Test, VanishedWindowsFailOrStopShowingWithoutACrash) {
    LogFile log("window_x11_gone");
    const platform::NativeWindow gone = MapTestWindow(100, 100);
    DestroyTestWindow(gone);
    EXPECT_FALSE(window_.Create(gone));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kSeparator});

    // The window goes while the device draws into it: presenting fails or shows nothing, and
    // the release that follows is clean.
    const platform::NativeWindow id = MapTestWindow(120, 90);
    ASSERT_TRUE(window_.Create(id));
    DestroyTestWindow(id);
    for (int i = 0; i < 3; ++i) {
        window_.device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        window_.device->Present(nullptr, nullptr, 0, nullptr);
    }
    window_.Release();
    EXPECT_EQ(window_.device, nullptr);
}

// A window as large as the screen (the full-screen case) gets a device of that size.
TEST_F(WindowX11Test, DeviceTakesTheWholeClientArea) {
    int w = 0, h = 0;
    gfx_test::TestScreenSize(&w, &h);
    const platform::NativeWindow id = MapTestWindow(w, h);
    ASSERT_TRUE(window_.Create(id));
    EXPECT_EQ(window_.clientRect.right, w);
    EXPECT_EQ(window_.clientRect.bottom, h);
    EXPECT_EQ(window_.device->GetBackBufferHeight(), static_cast<unsigned>(h));
    window_.Release();
    DestroyTestWindow(id);
}

}  // namespace
}  // namespace window_test
