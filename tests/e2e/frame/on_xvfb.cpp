// Runs the frame GPU tests on X windows of a private Xvfb instead of headless devices: the
// pictures must come out the same when the back buffer is a window's framebuffer.

#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "x_windows.h"
#include "xvfb_server.h"

namespace {

const TestWindows kWindows{gfx_test::MapTestWindow, gfx_test::DestroyTestWindow,
                           gfx_test::TestWindowImage, gfx_test::ExposeTestWindow};

class X11Scenes : public gfx_test::XvfbServer {
  public:
    void SetUp() override {
        XvfbServer::SetUp();
        ASSERT_TRUE(gfx_test::OpenTestDisplay());
        X11TestWindows() = &kWindows;
    }
    void TearDown() override {
        X11TestWindows() = nullptr;
        gfx_test::CloseTestDisplay();
        XvfbServer::TearDown();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new X11Scenes);

}  // namespace
