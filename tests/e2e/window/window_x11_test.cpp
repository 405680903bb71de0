// Window on real X windows of a private Xvfb: Create's log, the device's pixels reaching the
// window, and windows that vanish.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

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
