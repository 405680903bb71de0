// Runs the graphics layer's GPU tests on the Wayland scene of a private headless sway instead
// of headless devices: the same conventions must hold when frames go to the compositor.

#include <gtest/gtest.h>

#include "../../gpu/gfx/headless_device.h"
#include "sway_server.h"
#include "wayland_windows.h"

namespace gfx_test {
namespace {

#ifdef GFX_TEST_WINDOW_SURFACE
const WindowMaker kMaker{MapWaylandTestWindow, DestroyWaylandTestWindow, true};
#else
const WindowMaker kMaker{MapWaylandTestWindow, DestroyWaylandTestWindow, false};
#endif

class WaylandDevices : public SwayServer {
  public:
    WaylandDevices() : SwayServer(1280, 720) {}
    void SetUp() override {
        SwayServer::SetUp();
        ASSERT_TRUE(OpenWaylandTestDisplay());
        X11Windows() = &kMaker;
    }
    void TearDown() override {
        X11Windows() = nullptr;
        CloseWaylandTestDisplay();
        SwayServer::TearDown();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WaylandDevices);

}  // namespace
}  // namespace gfx_test
