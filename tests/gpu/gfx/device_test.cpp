// Drawing conventions of the device: pixel coverage, orientation, render targets, blending,
// depth, buffers and the context handover between threads.

#include <gtest/gtest.h>

#include <thread>

#include "headless_device.h"

namespace gfx_test {
namespace {

using namespace gfx;

class DeviceTest : public HeadlessDevice {
  protected:
    void SetUp() override { OpenDevice(kW, kH); }
    static constexpr unsigned kW = 16, kH = 12;
};

// A quad's pixel rectangle: which pixels a quad from (x0, y0) to (x1, y1) must cover when
// pixel centres sit on whole coordinates.
struct CoverageCase {
    float x0, y0, x1, y1;
    unsigned left, top, right, bottom;  // covered pixels: [left, right) x [top, bottom)
};

TEST_F(DeviceTest, QuadCoversExactlyThePixelsWhoseCentresItContains) {
    const CoverageCase cases[] = {
        {-0.5f, -0.5f, kW - 0.5f, kH - 0.5f, 0, 0, kW, kH},  // the whole target, no more
        {1.5f, 2.5f, 5.5f, 7.5f, 2, 3, 6, 8},
        {0.0f, 0.0f, 4.0f, 4.0f, 0, 0, 4, 4},  // edges through centres: top-left rule
        {-3.0f, -3.0f, 2.5f, 1.5f, 0, 0, 3, 2},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
        DrawQuad(c.x0, c.y0, c.x1, c.y1);  // no texture: white
        const auto pixels = BackBuffer();
        for (unsigned y = 0; y < kH; ++y) {
            for (unsigned x = 0; x < kW; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(Pixel(pixels, kW, x, y), inside ? 0xFFFFFFFFu : 0x000000FFu)
                    << "pixel " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace gfx_test
