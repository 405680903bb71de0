// Runs the frame GPU tests on the Wayland scene of a private headless sway instead of headless
// devices: what the compositor shows must be what the frames hold. Through wl_shm buffers, or
// with FRAME_TEST_WINDOW_SURFACE through an EGL window surface (the hardware drivers' path,
// forced here on the software renderer).

#include <gtest/gtest.h>

#include <cstdlib>

#include "scene_fixture.h"
#include "sway_server.h"
#include "wayland_windows.h"

namespace {

const TestWindows kWindows{gfx_test::MapWaylandTestWindow, gfx_test::DestroyWaylandTestWindow,
                           gfx_test::WaylandTestWindowImage, gfx_test::ExposeWaylandTestWindow};

class WaylandScenes : public gfx_test::SwayServer {
  public:
    // Room for the largest scenes of the tests, 1920 x 1080 and 720 x 1280; beside it a second
    // output whose clock runs at half the rate, for scenes split over two outputs.
    WaylandScenes() : SwayServer({{1920, 1280, 60}, {640, 480, 30}}) {}
    void SetUp() override {
        SwayServer::SetUp();
#ifdef FRAME_TEST_WINDOW_SURFACE
        setenv("BLOBS_WINDOW_SURFACE", "1", 1);
#endif
        ASSERT_TRUE(gfx_test::OpenWaylandTestDisplay());
        X11TestWindows() = &kWindows;
    }
    void TearDown() override {
        X11TestWindows() = nullptr;
        gfx_test::CloseWaylandTestDisplay();
        SwayServer::TearDown();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WaylandScenes);

}  // namespace
