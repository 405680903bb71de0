// Pictures decoded over GDI+: every format, cut files refused, scaled decoding bounded by the
// size asked for, non-ASCII file names.

#include <gtest/gtest.h>

#include <cstdlib>

#include "draw2d/canvas.h"
#include "draw2d/picture_decoder.h"
#include "scratch.h"

namespace {

using namespace win32test;

struct Rgb {
    int r, g, b;
};

// The fixtures are four quadrants: red, green / blue, white.
const Rgb kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Checks the centre of each quadrant, within `tolerance` per channel (JPEG is lossy).
void ExpectQuadrants(const draw2d::DecodedPicture& p, int tolerance) {
    ASSERT_EQ(p.pixels.size(), size_t{p.width} * p.height * 4);
    for (int q = 0; q < 4; ++q) {
        const unsigned x = p.width / 4 + (q % 2) * p.width / 2;
        const unsigned y = p.height / 4 + (q / 2) * p.height / 2;
        const uint8_t* px = &p.pixels[(size_t{y} * p.width + x) * 4];
        SCOPED_TRACE(q);
        EXPECT_NEAR(px[0], kQuadrants[q].r, tolerance);
        EXPECT_NEAR(px[1], kQuadrants[q].g, tolerance);
        EXPECT_NEAR(px[2], kQuadrants[q].b, tolerance);
        EXPECT_EQ(px[3], 255);
    }
}

const struct {
    const char* file;
    int tolerance;
} kFormats[] = {
    {"q.png", 0}, {"q.jpg", 40}, {"q-progressive.jpg", 40},
    {"q.bmp", 0}, {"q.tif", 0},  {"q.gif", 0},
};

TEST(DecodePicture, EveryFormatDecodesAtItsOwnSize) {
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.file);
        draw2d::DecodedPicture p;
        ASSERT_TRUE(draw2d::DecodePictureFile(Fixture(f.file), 0, 0, p));
        EXPECT_EQ(p.width, 64u);
        EXPECT_EQ(p.height, 48u);
        EXPECT_EQ(p.pictureWidth, 64u);
        ExpectQuadrants(p, f.tolerance);

        // The archive's pictures take the same decoder through the canvas.
        const std::string bytes = ReadAll(Fixture(f.file));
        canvas::Bitmap bitmap = canvas::Bitmap::FromBytes(bytes.data(), bytes.size());
        EXPECT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.Width(), 64u);
        EXPECT_EQ(bitmap.Height(), 48u);
    }
}

// Cut anywhere from the first bytes to the last one, a picture is refused.
TEST(DecodePicture, CutFilesAreRefused) {
    for (const auto& f : kFormats) {
        const std::string bytes = ReadAll(Fixture(f.file));
        ASSERT_FALSE(bytes.empty());
        for (size_t cut : {size_t{0}, size_t{1}, size_t{8}, bytes.size() / 2, bytes.size() - 1}) {
            if (std::string(f.file) == "q.tif" && cut == bytes.size() - 1)
                continue;  // the last byte of this TIFF is padding nobody reads
            SCOPED_TRACE(std::string(f.file) + " cut at " + std::to_string(cut));
            draw2d::DecodedPicture p;
            EXPECT_FALSE(draw2d::DecodePicture(bytes.data(), cut, 0, 0, p));
            EXPECT_TRUE(p.pixels.empty());
            EXPECT_FALSE(canvas::Bitmap::FromBytes(bytes.data(), cut).IsOk());
        }
    }
    const std::string garbage(5000, '\x42');
    draw2d::DecodedPicture p;
    EXPECT_FALSE(draw2d::DecodePicture(garbage.data(), garbage.size(), 0, 0, p));
    canvas::Bitmap failed = canvas::Bitmap::FromBytes(garbage.data(), garbage.size());
    EXPECT_EQ(failed.Width(), 0u);
    EXPECT_EQ(failed.LastResult(), canvas::Result::UnknownImageFormat);
}

// A 1600 x 1200 photo bounded by the target size keeps its proportions and its content.
TEST(DecodePicture, ScaledDecodingIsBoundedByTheTargetSize) {
    const struct {
        unsigned maxWidth, maxHeight, width, height;
    } cases[] = {
        {400, 400, 400, 300}, {1000, 100, 133, 100},
        {0, 600, 800, 600},   {4000, 4000, 1600, 1200},  // never enlarged
        {1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxWidth) + "x" + std::to_string(c.maxHeight));
        draw2d::DecodedPicture p;
        ASSERT_TRUE(draw2d::DecodePictureFile(Fixture("big.jpg"), c.maxWidth, c.maxHeight, p));
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.pictureWidth, 1600u);
        EXPECT_EQ(p.pictureHeight, 1200u);
        if (p.width >= 8)
            ExpectQuadrants(p, 40);
    }
}

TEST(DecodePicture, NonAsciiFileNamesAndNonFiles) {
    ScratchFolder dir;
    const std::string path = dir.path() + "Фото-写真-Grüße.png";
    ASSERT_TRUE(WriteAll(path, ReadAll(Fixture("q.png"))));
    draw2d::DecodedPicture p;
    EXPECT_TRUE(draw2d::DecodePictureFile(path, 0, 0, p));
    EXPECT_FALSE(draw2d::DecodePictureFile(dir.path(), 0, 0, p));
    EXPECT_FALSE(draw2d::DecodePictureFile(dir.path() + "missing.png", 0, 0, p));
    EXPECT_FALSE(draw2d::DecodePictureFile("NUL", 0, 0, p));
}

}  // namespace
