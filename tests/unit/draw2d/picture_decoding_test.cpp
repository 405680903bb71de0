// Pictures decoded by the platform's decoder (gdk-pixbuf and libjpeg on Linux, GDI+ on
// Windows): a hostile picture meets the same rule on both.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "draw2d/picture_completeness.h"
#include "draw2d/picture_decoder.h"
#include "support/test_pictures.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The GIF table of test_support::EncodeGif.
constexpr Rgb kGifColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

test_support::GifFrame Solid(uint8_t index) {
    return [index](unsigned, unsigned) { return index; };
}

// The GIF with the coded data of its second frame made codes no table has.
std::vector<uint8_t> DamagedSecondFrame(std::vector<uint8_t> gif) {
    const size_t second = draw2d::GifFirstImageEnd(gif.data(), gif.size());
    // Descriptor (10 bytes), minimum code size, then the first sub-block's size and data.
    const size_t data = second + 12, length = gif[second + 11];
    for (size_t i = 0; i < length; ++i)
        gif[data + i] = 0xFF;
    return gif;
}

void ExpectEveryPixel(const draw2d::DecodedPicture& p, Rgb colour) {
    ASSERT_EQ(p.pixels.size(), size_t{p.width} * p.height * 4);
    size_t wrong = 0;
    for (size_t at = 0; at < p.pixels.size(); at += 4) {
        wrong += p.pixels[at] != colour.r || p.pixels[at + 1] != colour.g ||
                 p.pixels[at + 2] != colour.b || p.pixels[at + 3] != 255;
    }
    EXPECT_EQ(wrong, 0u) << "of " << p.pixels.size() / 4 << " pixels";
}

// An animated GIF shows as its first frame, and only that frame is decoded (a decoder that
// decodes every frame kept 40 frames of 4000 x 4000 in memory): a later frame that would not
// decode does not matter, but the file must still reach its trailer whole.
TEST(DecodePicture, AnimatedGifDecodesAsItsFirstFrame) {
    const std::vector<uint8_t> three =
        test_support::EncodeGif(8, 8, {Solid(0), Solid(1), Solid(2)});
    const std::vector<uint8_t> cutInSecond(
        three.begin(),
        three.begin() +
            static_cast<ptrdiff_t>(draw2d::GifFirstImageEnd(three.data(), three.size()) + 14));
    std::vector<uint8_t> afterTrailer = three;
    afterTrailer.insert(afterTrailer.end(), {1, 2, 3});
    const std::vector<uint8_t> pattern = test_support::EncodeGif(
        37, 21,
        {[](unsigned x, unsigned y) { return static_cast<uint8_t>((x / 3 + y / 2) % 4); },
         Solid(3)});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
        Rgb colour;
    };
    const Case cases[] = {
        {"one frame", test_support::EncodeGif(8, 8, {Solid(2)}), true, kGifColours[2]},
        {"three frames", three, true, kGifColours[0]},
        {"a damaged second frame",
         DamagedSecondFrame(test_support::EncodeGif(8, 8, {Solid(1), Solid(0)})), true,
         kGifColours[1]},
        {"bytes after the trailer", afterTrailer, true, kGifColours[0]},
        {"cut in its second frame", cutInSecond, false, {}},
        {"without its trailer", {three.begin(), three.end() - 1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw2d::DecodedPicture p;
        ASSERT_EQ(draw2d::DecodePicture(c.bytes.data(), c.bytes.size(), 0, 0, p), c.loads);
        if (!c.loads) {
            EXPECT_TRUE(p.pixels.empty());
            continue;
        }
        ASSERT_EQ(p.width, 8u);
        ASSERT_EQ(p.height, 8u);
        ExpectEveryPixel(p, c.colour);
    }
    // A first frame of many colours comes back pixel for pixel.
    draw2d::DecodedPicture p;
    ASSERT_TRUE(draw2d::DecodePicture(pattern.data(), pattern.size(), 0, 0, p));
    ASSERT_EQ(p.width, 37u);
    ASSERT_EQ(p.height, 21u);
    size_t wrong = 0;
    for (unsigned y = 0; y < p.height; ++y) {
        for (unsigned x = 0; x < p.width; ++x) {
            const Rgb want = kGifColours[(x / 3 + y / 2) % 4];
            const uint8_t* px = &p.pixels[(size_t{y} * p.width + x) * 4];
            wrong += px[0] != want.r || px[1] != want.g || px[2] != want.b;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
