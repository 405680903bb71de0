// The checks on a picture's bytes before a decoder sees them: the size a header declares, and
// whether a JPEG's scans hold every block.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw2d/gif_block_walk.h"
#include "draw2d/jpeg_scan_walk.h"
#include "draw2d/picture_completeness.h"
#include "support/test_pictures.h"

namespace {

struct DeclaredSizeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool read;
    unsigned width, height;
};

// JPEG segments: start of image, an APP0 segment of `app0Length`, then a frame header.
std::vector<uint8_t> Jpeg(unsigned app0Length, bool withFrame) {
    std::vector<uint8_t> b = {
        0xFF, 0xD8, 0xFF, 0xE0, uint8_t(app0Length >> 8), uint8_t(app0Length & 0xFF)};
    b.resize(b.size() + app0Length - 2, 0);
    if (withFrame)
        b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0x2C, 0x02, 0x58});
    return b;
}

TEST(PictureDeclaredSize, ReadsTheHeaderAndNeverReadsPastTheBytes) {
    std::vector<uint8_t> lengthPastEnd = Jpeg(16, false);
    // A second segment whose length runs far past the end of the bytes.
    lengthPastEnd.insert(lengthPastEnd.end(), {0xFF, 0xDB, 0x01, 0x00, 0x00});
    const DeclaredSizeCase cases[] = {
        {"jpeg frame after a segment", Jpeg(16, true), true, 600, 300},
        {"jpeg segment length past the end", lengthPastEnd, false, 0, 0},
        {"jpeg first segment past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0}, false, 0, 0},
        {"jpeg without a frame", Jpeg(16, false), false, 0, 0},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xF0, 0x00}, true, 320, 240},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}, false, 0, 0},
    };
    for (const DeclaredSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy, so that a read past the end shows under the address sanitizer.
        auto bytes = std::make_unique<uint8_t[]>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        unsigned width = 0, height = 0;
        EXPECT_EQ(draw2d::PictureDeclaredSize(bytes.get(), c.bytes.size(), width, height), c.read);
        if (c.read) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

}  // namespace

namespace {

// Where a JPEG's coded data starts: behind its start-of-scan header.
size_t CodedDataStart(const std::vector<uint8_t>& jpeg) {
    for (size_t at = 2; at + 3 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)
            return at + 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    return jpeg.size();
}

// A JPEG cut anywhere in its coded data and given an end marker has every segment a reader
// looks for, but not every block: some decoders show the missing blocks as grey rows.
TEST(PictureLooksComplete, JpegCutInItsCodedDataIsRefusedWhereverTheCutIs) {
    const test_support::Picture picture =
        test_support::MakePicture(48, 40, [](unsigned x, unsigned y) {
            return test_support::Rgba8{uint8_t(x * 5), uint8_t(y * 6), uint8_t((x * y) & 255), 255};
        });
    const std::vector<uint8_t> pictures[] = {test_support::EncodeJpeg(picture, 95),
                                             test_support::SolidJpeg(300, 200, {200, 40, 90, 255})};
    for (const std::vector<uint8_t>& jpeg : pictures) {
        ASSERT_TRUE(draw2d::PictureLooksComplete(jpeg.data(), jpeg.size()));
        std::vector<uint8_t> trailing = jpeg;
        trailing.insert(trailing.end(), {0, 0xFF, 0xD8});
        EXPECT_TRUE(draw2d::PictureLooksComplete(trailing.data(), trailing.size()));
        const size_t start = CodedDataStart(jpeg), end = jpeg.size() - 2;
        ASSERT_LT(start, end);
        for (size_t cut = start; cut < end; ++cut) {
            std::vector<uint8_t> ended(jpeg.begin(), jpeg.begin() + cut);
            ended.insert(ended.end(), {0xFF, 0xD9});
            EXPECT_FALSE(draw2d::PictureLooksComplete(ended.data(), ended.size()))
                << "cut " << cut - start << " bytes into " << end - start << " of coded data";
        }
    }
}

// What no decoder makes a picture of is refused before any of them runs: an end marker before
// any scan (a JPEG of tables alone), and a second frame header, whose size would be another than
// the one the header's check judged.
TEST(PictureLooksComplete, JpegWithoutAScanOrWithTwoFramesIsRefused) {
    const std::vector<uint8_t> jpeg = test_support::SolidJpeg(64, 48, {20, 200, 90, 255});
    size_t frame = 2, scan = 2;
    while (!(jpeg[frame] == 0xFF && jpeg[frame + 1] == 0xC0))
        ++frame;
    while (!(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA))
        ++scan;
    const size_t frameLength = 2 + ((size_t{jpeg[frame + 2]} << 8) | jpeg[frame + 3]);
    std::vector<uint8_t> tablesOnly(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(scan));
    tablesOnly.insert(tablesOnly.end(), {0xFF, 0xD9});
    std::vector<uint8_t> twoFrames = jpeg;
    twoFrames.insert(twoFrames.begin() + static_cast<ptrdiff_t>(scan),
                     jpeg.begin() + static_cast<ptrdiff_t>(frame),
                     jpeg.begin() + static_cast<ptrdiff_t>(frame + frameLength));
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool complete;
    } cases[] = {
        {"whole", jpeg, true},
        {"tables and an end marker", tablesOnly, false},
        {"a second frame header", twoFrames, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw2d::PictureLooksComplete(c.bytes.data(), c.bytes.size()), c.complete);
        unsigned width = 0, height = 0;
        std::vector<uint8_t> rgba;
        EXPECT_EQ(draw2d::DecodeJpegReduced(c.bytes.data(), c.bytes.size(), 8, width, height, rgba),
                  c.complete);
    }
}

// A GIF's blocks walked as a file is read, in chunks of any size, come to what the whole bytes
// do: where the first image ends, whether the trailer is reached, and the first byte that is
// no block.
TEST(GifBlockWalk, ChunksOfAnySizeComeToWhatTheWholeBytesDo) {
    const std::vector<uint8_t> gif =
        test_support::EncodeGif(20, 10,
                                {[](unsigned x, unsigned) { return uint8_t(x % 4); },
                                 [](unsigned, unsigned y) { return uint8_t(y % 4); }});
    std::vector<uint8_t> unknownBlock = gif;
    unknownBlock.insert(unknownBlock.end() - 1, 0x55);  // neither image, extension nor trailer
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ended, failed;
    };
    const Case cases[] = {
        {"whole", gif, true, false},
        {"without its trailer", {gif.begin(), gif.end() - 1}, false, false},
        {"an unknown block", unknownBlock, false, true},
        {"no signature", {gif.begin() + 1, gif.end()}, false, true},
    };
    draw2d::GifBlockWalk reference;
    reference.Feed(gif.data(), gif.size());
    ASSERT_GT(reference.FirstImageEnd(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t chunk : {size_t{1}, size_t{7}, size_t{255}, c.bytes.size()}) {
            SCOPED_TRACE(chunk);
            draw2d::GifBlockWalk walk;
            for (size_t at = 0; at < c.bytes.size(); at += chunk)
                walk.Feed(c.bytes.data() + at, std::min(chunk, c.bytes.size() - at));
            EXPECT_EQ(walk.Ended(), c.ended);
            EXPECT_EQ(walk.Failed(), c.failed);
            EXPECT_EQ(walk.FirstImageEnd(),
                      c.failed && c.bytes[0] != 'G' ? 0u : reference.FirstImageEnd());
        }
    }
    EXPECT_EQ(draw2d::GifFirstImageEnd(gif.data(), gif.size()), reference.FirstImageEnd());
    EXPECT_TRUE(draw2d::PictureLooksComplete(gif.data(), gif.size()));
    EXPECT_FALSE(draw2d::PictureLooksComplete(unknownBlock.data(), unknownBlock.size()));
}

// At 1/8 scale every pixel is its 8 x 8 block's mean: a picture of solid blocks of different
// colours comes back as those colours, the partial blocks at the right and bottom edges too.
TEST(DecodeJpegAtEighth, EachPixelIsItsBlocksMean) {
    auto colour = [](unsigned bx, unsigned by) {
        return test_support::Rgba8{uint8_t(40 + bx * 37), uint8_t(200 - by * 41),
                                   uint8_t((bx * by * 53) & 255), 255};
    };
    const test_support::Picture picture = test_support::MakePicture(
        45, 36, [&](unsigned x, unsigned y) { return colour(x / 8, y / 8); });
    const std::vector<uint8_t> jpeg = test_support::EncodeJpeg(picture, 95);
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(draw2d::DecodeJpegReduced(jpeg.data(), jpeg.size(), 8, width, height, rgba));
    ASSERT_EQ(width, 6u);
    ASSERT_EQ(height, 5u);
    ASSERT_EQ(rgba.size(), size_t{6} * 5 * 4);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            SCOPED_TRACE("block " + std::to_string(x) + "," + std::to_string(y));
            const uint8_t* p = &rgba[(size_t{y} * width + x) * 4];
            const test_support::Rgba8 want = colour(x, y);
            EXPECT_NEAR(p[0], want.r, 8);
            EXPECT_NEAR(p[1], want.g, 8);
            EXPECT_NEAR(p[2], want.b, 8);
            EXPECT_EQ(p[3], 255);
        }
    }
    // What is not a whole sequential JPEG gives nothing.
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() - 40);
    EXPECT_FALSE(draw2d::DecodeJpegReduced(cut.data(), cut.size(), 8, width, height, rgba));
    EXPECT_TRUE(rgba.empty());
    // Nor do bytes shorter than a start marker, or without one (read only within the bytes).
    for (const size_t length : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        const std::vector<uint8_t> start(jpeg.begin(), jpeg.begin() + length);
        EXPECT_FALSE(draw2d::DecodeJpegReduced(start.data(), start.size(), 8, width, height, rgba));
        EXPECT_TRUE(rgba.empty());
    }
    const std::vector<uint8_t> noStart(jpeg.begin() + 2, jpeg.end());
    EXPECT_FALSE(draw2d::DecodeJpegReduced(noStart.data(), noStart.size(), 8, width, height, rgba));
}

// At 1/2 and 1/4 each pixel is the mean of the 2 x 2 or 4 x 4 pixels it stands for: a picture
// of smooth ramps comes back as those ramps sampled at the centres of the pixels taken
// together, across every block and the partial ones at the edges.
TEST(DecodeJpegReduced, HalfAndQuarterScalesShowThePixelsTheyStandFor) {
    auto colour = [](double x, double y) {
        return std::array<double, 3>{20 + x * 3, 230 - y * 4, 128 + x - y};
    };
    const test_support::Picture picture =
        test_support::MakePicture(61, 45, [&](unsigned x, unsigned y) {
            const auto c = colour(x, y);
            return test_support::Rgba8{uint8_t(c[0] + 0.5), uint8_t(c[1] + 0.5),
                                       uint8_t(c[2] + 0.5), 255};
        });
    const std::vector<uint8_t> jpeg = test_support::EncodeJpeg(picture, 95);
    for (const unsigned denominator : {2u, 4u}) {
        SCOPED_TRACE("1/" + std::to_string(denominator));
        unsigned width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(
            draw2d::DecodeJpegReduced(jpeg.data(), jpeg.size(), denominator, width, height, rgba));
        ASSERT_EQ(width, (61 + denominator - 1) / denominator);
        ASSERT_EQ(height, (45 + denominator - 1) / denominator);
        ASSERT_EQ(rgba.size(), size_t{width} * height * 4);
        int worst = 0;
        // The last row and column stand for fewer pixels than the others where they are partial.
        for (unsigned y = 0; y + 1 < height; ++y) {
            for (unsigned x = 0; x + 1 < width; ++x) {
                const double centre = (denominator - 1) / 2.0;
                const auto want = colour(x * denominator + centre, y * denominator + centre);
                const uint8_t* p = &rgba[(size_t{y} * width + x) * 4];
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, int(std::abs(p[c] - want[c]) + 0.5));
                EXPECT_EQ(p[3], 255);
            }
        }
        EXPECT_LE(worst, 4);
    }
    // Only 1/2, 1/4 and 1/8 are scales a JPEG decoder has.
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgba;
    for (const unsigned denominator : {0u, 1u, 3u, 16u}) {
        EXPECT_FALSE(
            draw2d::DecodeJpegReduced(jpeg.data(), jpeg.size(), denominator, width, height, rgba));
        EXPECT_TRUE(rgba.empty());
    }
}

}  // namespace
