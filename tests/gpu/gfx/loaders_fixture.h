#pragma once

// The device of the picture and cube-map loader tests, shared by their portable and their
// Linux-only cases.

#include "headless_device.h"

namespace gfx_test {

class LoadersTest : public HeadlessDevice {
  protected:
    void SetUp() override { OpenDevice(kW, kH); }
    static constexpr unsigned kW = 10, kH = 10;
};

}  // namespace gfx_test
