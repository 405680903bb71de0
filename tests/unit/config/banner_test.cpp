// The dialog's banner drawn at a screen's scale: its size in whole pixels, and the art at that
// size (not the 96-dot-per-inch art stretched).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "config/banner.h"

namespace {

TEST(Banner, PixelsAtEachScale) {
    const struct {
        float scale;
        int width, height;
    } cases[] = {
        {1, 421, 37},
        {1.25f, 526, 46},
        {1.5f, 632, 56},
        {2, 842, 74},
        // No screen has these: the art at its own size.
        {0, 421, 37},
        {-2, 421, 37},
        {std::numeric_limits<float>::quiet_NaN(), 421, 37},
        {100, 421, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const config::BannerSize size = config::BannerPixels(c.scale);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

bool IsSky(canvas::Argb colour) {
    const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return b > 20 && b >= r && b >= g && std::max({r, g, b}) < 150;
}

// The first blob sits at the same place of the art at every scale, sky all around the art's
// edge; each scale is drawn for its own size.
TEST(Banner, DrawnForItsSize) {
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        const canvas::Bitmap banner = config::CreateBannerBitmap(scale);
        ASSERT_TRUE(banner.IsOk());
        const config::BannerSize size = config::BannerPixels(scale);
        ASSERT_EQ(banner.Width(), static_cast<unsigned>(size.width));
        ASSERT_EQ(banner.Height(), static_cast<unsigned>(size.height));
        canvas::Argb colour = 0;
        for (const auto& [x, y] :
             {std::pair{1, 1}, std::pair{size.width - 2, 1}, std::pair{1, size.height - 2},
              std::pair{size.width - 2, size.height - 2}}) {
            ASSERT_EQ(banner.GetPixel(x, y, &colour), canvas::Result::Ok);
            EXPECT_TRUE(IsSky(colour)) << x << "," << y << ": " << std::hex << colour;
        }
        // The first blob's centre (22, 20 in the 96-dot-per-inch art): orange, not sky.
        ASSERT_EQ(banner.GetPixel(static_cast<int>(std::lround(22 * scale)),
                                  static_cast<int>(std::lround(20 * scale)), &colour),
                  canvas::Result::Ok);
        EXPECT_FALSE(IsSky(colour)) << std::hex << colour;
        EXPECT_GT((colour >> 16) & 0xFF, 2 * (colour & 0xFF)) << std::hex << colour;
    }
}

}  // namespace
