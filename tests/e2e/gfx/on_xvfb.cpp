// Runs the graphics layer's GPU tests on X windows of a private Xvfb instead of headless
// devices: the same conventions must hold when the back buffer is a window's framebuffer.

#include <gtest/gtest.h>

#include "../../gpu/gfx/headless_device.h"
#include "x_windows.h"
#include "xvfb_server.h"

namespace gfx_test {
namespace {

#ifdef GFX_TEST_WINDOW_SURFACE
const WindowMaker kMaker{MapTestWindow, DestroyTestWindow, true};
#else
const WindowMaker kMaker{MapTestWindow, DestroyTestWindow, false};
#endif

class X11Devices : public XvfbServer {
  public:
    void SetUp() override {
        XvfbServer::SetUp();
        ASSERT_TRUE(OpenTestDisplay());
        X11Windows() = &kMaker;
    }
    void TearDown() override {
        X11Windows() = nullptr;
        CloseTestDisplay();
        XvfbServer::TearDown();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new X11Devices);

}  // namespace
}  // namespace gfx_test
