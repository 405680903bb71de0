// The dialog's banner drawn for the size of its control: the art at that size, not the
// 96-dot-per-inch art stretched; sizes no screen has are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "config/banner.h"

namespace {

TEST(Banner, SizesThatAreNoScreensAreRefused) {
    for (const auto& [width, height] : {std::pair{0, 37}, std::pair{421, 0}, std::pair{-5, 37},
                                        std::pair{421 * 17, 37}, std::pair{421, 37 * 17}}) {
        EXPECT_FALSE(config::CreateBannerBitmap(width, height).IsOk()) << width << "x" << height;
    }
}

bool IsSky(canvas::Argb colour) {
    const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return b > 20 && b >= r && b >= g && std::max({r, g, b}) < 150;
}

// Drawn for the size of its control at 96, 144 and 192 dots per inch (and the art's own size):
// sky all around the edge, the first blob where the art puts it at that scale.
TEST(Banner, DrawnForItsSize) {
    for (const auto& [width, height] :
         {std::pair{421, 37}, std::pair{423, 35}, std::pair{635, 49}, std::pair{846, 66}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const canvas::Bitmap banner = config::CreateBannerBitmap(width, height);
        ASSERT_TRUE(banner.IsOk());
        ASSERT_EQ(banner.Width(), static_cast<unsigned>(width));
        ASSERT_EQ(banner.Height(), static_cast<unsigned>(height));
        canvas::Argb colour = 0;
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{width - 2, 1},
                                   std::pair{1, height - 2}, std::pair{width - 2, height - 2}}) {
            ASSERT_EQ(banner.GetPixel(x, y, &colour), canvas::Result::Ok);
            EXPECT_TRUE(IsSky(colour)) << x << "," << y << ": " << std::hex << colour;
        }
        // The first blob's centre (22, 20 in the 96-dot-per-inch art): orange, not sky.
        const float scale = height / 37.0f;
        ASSERT_EQ(banner.GetPixel(static_cast<int>(std::lround(22 * scale)),
                                  static_cast<int>(std::lround(20 * scale)), &colour),
                  canvas::Result::Ok);
        EXPECT_FALSE(IsSky(colour)) << std::hex << colour;
        EXPECT_GT((colour >> 16) & 0xFF, 2 * (colour & 0xFF)) << std::hex << colour;
    }
}

}  // namespace
