// The tests' own picture encoders give files that the platform's decoder reads back as the
// pixels they were made from (exactly for PNG, within JPEG's loss for JPEG).

#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "draw2d/picture_decoder.h"

namespace {

using test_support::Picture;
using test_support::Rgba8;

// Smooth colours across the picture, with a sharp edge down the middle.
Rgba8 Gradient(unsigned x, unsigned y) {
    return {static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 7),
            static_cast<uint8_t>(x < 13 ? 40 : 210), static_cast<uint8_t>(255 - x)};
}

TEST(TestPictures, EncodedPicturesDecodeToTheirPixels) {
    const Picture gradient = test_support::MakePicture(27, 19, Gradient);  // not a multiple of 8
    const Rgba8 teal{0x20, 0x90, 0x80, 255};
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Picture expected;
        bool alpha;
        int tolerance;
    } cases[] = {
        {"PNG with alpha", test_support::EncodePng(gradient), gradient, true, 0},
        {"PNG without alpha", test_support::EncodePng(gradient, false), gradient, false, 0},
        {"JPEG", test_support::EncodeJpeg(gradient, 95), gradient, false, 24},
        {"JPEG of one colour", test_support::SolidJpeg(70, 9, teal),
         test_support::SolidPicture(70, 9, teal), false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw2d::DecodedPicture decoded;
        ASSERT_TRUE(draw2d::DecodePicture(c.bytes.data(), c.bytes.size(), 0, 0, decoded));
        ASSERT_EQ(decoded.width, c.expected.width);
        ASSERT_EQ(decoded.height, c.expected.height);
        int worst = 0;
        for (unsigned y = 0; y < decoded.height; ++y) {
            for (unsigned x = 0; x < decoded.width; ++x) {
                const uint8_t* got = &decoded.pixels[(size_t{y} * decoded.width + x) * 4];
                const Rgba8 want = c.expected.At(x, y);
                const int wanted[4] = {want.r, want.g, want.b, c.alpha ? want.a : 255};
                for (int i = 0; i < 4; ++i) {
                    worst = std::max(worst, std::abs(got[i] - wanted[i]));
                }
            }
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

}  // namespace
