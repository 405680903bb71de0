#pragma once

// A private headless sway for a whole test program: started before the first test with its
// own runtime folder (as nobody when the tests run as root: sway refuses root), $WAYLAND_DISPLAY
// and $XDG_RUNTIME_DIR pointed at it and $DISPLAY removed, stopped after the last test.

#include <gtest/gtest.h>

#include <string>

namespace gfx_test {

class SwayServer : public ::testing::Environment {
  public:
    // One output of `width` x `height` pixels at scale 1.
    SwayServer(int width, int height) : width_(width), height_(height) {}

    void SetUp() override;
    void TearDown() override;

  private:
    int width_, height_;
    std::string folder_;
    int pid_ = -1;
};

}  // namespace gfx_test
