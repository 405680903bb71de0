// Scaling down by area: each result pixel the mean of what it covers.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "draw2d/area_scale.h"

namespace {

std::vector<uint8_t> Rgba(unsigned width, unsigned height,
                          uint8_t (*channel)(unsigned, unsigned, int)) {
    std::vector<uint8_t> pixels(size_t{width} * height * 4);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(size_t{y} * width + x) * 4 + c] = channel(x, y, c);
    return pixels;
}

TEST(ScaleDownByArea, EachPixelIsTheMeanOfWhatItCovers) {
    // Halving: the mean of 2 x 2 exactly.
    const std::vector<uint8_t> checks = Rgba(4, 2, [](unsigned x, unsigned y, int c) -> uint8_t {
        return c == 3 ? 255 : ((x + y) % 2 ? 200 : 100) + c;
    });
    std::vector<uint8_t> out;
    ASSERT_TRUE(draw2d::ScaleDownByArea(checks, 4, 2, 2, 1, out));
    const std::vector<uint8_t> halved = {150, 151, 152, 255, 150, 151, 152, 255};
    EXPECT_EQ(out, halved);

    // 5 to 4 across: the first result pixel covers 1.25 source pixels, the second the rest of
    // the second and half the third; a row of 0, 100, 200, 100, 0 gives 20, 140, 140, 20.
    const std::vector<uint8_t> ramp = Rgba(5, 1, [](unsigned x, unsigned, int c) -> uint8_t {
        const uint8_t values[5] = {0, 100, 200, 100, 0};
        return c == 3 ? 255 : values[x];
    });
    ASSERT_TRUE(draw2d::ScaleDownByArea(ramp, 5, 1, 4, 1, out));
    ASSERT_EQ(out.size(), 16u);
    const int want[4] = {20, 140, 140, 20};
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(out[x * 4], want[x], 1) << x;
        EXPECT_EQ(out[x * 4 + 3], 255);
    }

    // One colour stays that colour at any size, the edges too.
    const std::vector<uint8_t> solid =
        Rgba(97, 61, [](unsigned, unsigned, int c) -> uint8_t { return uint8_t(40 + 60 * c); });
    for (const auto& [w, h] : {std::pair{96u, 60u}, std::pair{13u, 7u}, std::pair{1u, 1u}}) {
        ASSERT_TRUE(draw2d::ScaleDownByArea(solid, 97, 61, w, h, out));
        ASSERT_EQ(out.size(), size_t{w} * h * 4);
        size_t wrong = 0;
        for (size_t i = 0; i < out.size(); ++i)
            wrong += out[i] != 40 + 60 * (i % 4);
        EXPECT_EQ(wrong, 0u) << w << "x" << h;
    }

    // Never larger, never empty, and only pixels of the size given.
    for (const auto& [w, h] : {std::pair{98u, 60u}, std::pair{96u, 62u}, std::pair{0u, 5u}}) {
        EXPECT_FALSE(draw2d::ScaleDownByArea(solid, 97, 61, w, h, out));
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(draw2d::ScaleDownByArea(solid, 97, 60, 10, 10, out));
}

}  // namespace
