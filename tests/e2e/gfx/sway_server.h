#pragma once

// A private headless sway for a whole test program: started before the first test with its
// own runtime folder (as nobody when the tests run as root: sway refuses root), $WAYLAND_DISPLAY
// and $XDG_RUNTIME_DIR pointed at it and $DISPLAY removed, stopped after the last test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gfx_test {

class SwayServer : public ::testing::Environment {
  public:
    // Outputs side by side (HEADLESS-1, HEADLESS-2, ...) at scale 1, from the left.
    struct Output {
        int width, height, hertz;
    };
    explicit SwayServer(std::vector<Output> outputs) : outputs_(std::move(outputs)) {}
    // One output of `width` x `height` pixels at 60 Hz.
    SwayServer(int width, int height) : SwayServer(std::vector<Output>{{width, height, 60}}) {}

    void SetUp() override;
    void TearDown() override;

  private:
    std::vector<Output> outputs_;
    std::string folder_;
    int pid_ = -1;
};

}  // namespace gfx_test
