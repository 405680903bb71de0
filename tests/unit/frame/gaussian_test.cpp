#include <gtest/gtest.h>

#include <cmath>

#include "blobs/blobs_effect.h"

namespace {

// exp(-8 (fx^2 + fy^2)) with fx = 2x/64 - 1, fy = 2y/64 - 1.
TEST(GaussianFootprint, TexelValues) {
    struct Case {
        unsigned x, y;
        double expected;
    };
    const Case cases[] = {
        {32, 32, 1.0},             // the peak
        {0, 0, std::exp(-16.0)},   // a corner
        {0, 32, std::exp(-8.0)},   // left edge, middle row
        {32, 0, std::exp(-8.0)},   // top edge, middle column
        {48, 32, std::exp(-2.0)},  // half way to the right edge
        {63, 63, std::exp(-8.0 * 2 * (62.0 / 64) * (62.0 / 64))},
        {33, 31, std::exp(-8.0 * 2 / (32.0 * 32.0))},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GaussianTexel(c.x, c.y), c.expected, c.expected * 1e-6)
            << "texel " << c.x << "," << c.y;
    }
}

}  // namespace
