// Pictures decoded over GDI+: every format, cut files refused, scaled decoding bounded by the
// size asked for, non-ASCII file names.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "draw2d/canvas.h"
#include "draw2d/jpeg_scan_walk.h"
#include "draw2d/picture_decoder.h"
#include "support/test_pictures.h"
#include "support/win32/scratch.h"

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

// A JPEG cut in its coded data with an end marker appended has every segment GDI+ looks for;
// GDI+ showed its missing blocks as grey rows. It is refused, as on Linux.
TEST(DecodePicture, JpegCutShortWithAnEndMarkerIsRefused) {
    const std::vector<uint8_t> jpeg =
        test_support::SolidJpeg(256, 256, {0x20, 0x90, 0x40, 255}, 90);
    size_t scan = 2;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA))
        ++scan;
    ASSERT_LT(scan + 16, jpeg.size());
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + (scan + jpeg.size()) / 2);
    cut.insert(cut.end(), {0xFF, 0xD9});
    draw2d::DecodedPicture p;
    EXPECT_TRUE(draw2d::DecodePicture(jpeg.data(), jpeg.size(), 0, 0, p));
    EXPECT_FALSE(draw2d::DecodePicture(cut.data(), cut.size(), 0, 0, p));
    EXPECT_TRUE(p.pixels.empty());
}

// Where each scan's coded data starts and ends (at the marker behind it).
std::vector<std::pair<size_t, size_t>> ScanData(const std::string& jpeg) {
    std::vector<std::pair<size_t, size_t>> scans;
    for (size_t at = 2; at + 3 < jpeg.size(); ++at) {
        if (static_cast<uint8_t>(jpeg[at]) != 0xFF || static_cast<uint8_t>(jpeg[at + 1]) != 0xDA)
            continue;
        const size_t start = at + 2 +
                             ((size_t{static_cast<uint8_t>(jpeg[at + 2])} << 8) |
                              static_cast<uint8_t>(jpeg[at + 3]));
        size_t end = start;
        while (end + 1 < jpeg.size() &&
               !(static_cast<uint8_t>(jpeg[end]) == 0xFF && jpeg[end + 1] != 0 &&
                 (static_cast<uint8_t>(jpeg[end + 1]) < 0xD0 ||
                  static_cast<uint8_t>(jpeg[end + 1]) > 0xD7)))
            ++end;
        scans.emplace_back(start, end);
        at = end - 1;
    }
    return scans;
}

// A progressive JPEG cut in any of its scans, an end marker appended, is refused as on Linux
// (GDI+ showed the blocks the cut scan lacks as grey rows); cut between two scans it shows, as
// on Linux, with the detail the later scans would have added left out. Whole, at 1/2 of its
// size, it shows its quadrants.
TEST(DecodePicture, ProgressiveJpegCutShortIsRefused) {
    const std::string jpeg = ReadAll(Fixture("q-progressive.jpg"));
    const auto scans = ScanData(jpeg);
    ASSERT_GE(scans.size(), 5u);
    for (const auto& [start, end] : scans) {
        SCOPED_TRACE("scan of " + std::to_string(start) + " to " + std::to_string(end));
        for (const size_t cut : {start + 1, (start + end) / 2, end - 1}) {
            if (cut <= start || cut >= end)
                continue;
            std::string ended = jpeg.substr(0, cut) + "\xFF\xD9";
            draw2d::DecodedPicture p;
            EXPECT_FALSE(draw2d::DecodePicture(ended.data(), ended.size(), 0, 0, p)) << cut;
            EXPECT_TRUE(p.pixels.empty());
        }
    }
    const std::string betweenScans = jpeg.substr(0, scans[2].second) + "\xFF\xD9";
    draw2d::DecodedPicture p;
    ASSERT_TRUE(draw2d::DecodePicture(betweenScans.data(), betweenScans.size(), 0, 0, p));
    ExpectQuadrants(p, 60);

    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(draw2d::DecodeJpegReduced(reinterpret_cast<const uint8_t*>(jpeg.data()),
                                          jpeg.size(), 2, width, height, rgba));
    draw2d::DecodedPicture half;
    half.width = width;
    half.height = height;
    half.pixels = rgba;
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 24u);
    ExpectQuadrants(half, 40);
}

// A 100-megapixel JPEG is more than anyone may decode whole (GDI+ has no reduced scale): it is
// decoded at the scale libjpeg takes on Linux, the smallest of 1/2, 1/4 and 1/8 that still
// covers the size wanted, and scaled to it, keeping its colour. Wanted whole, it is refused.
TEST(DecodePicture, JpegTooLargeToDecodeWholeLoadsAtScreenSize) {
    const test_support::Rgba8 colour{0x30, 0x60, 0xa0, 255};
    const ScratchFolder dir;
    const std::string path = dir.path() + "huge.jpg";
    const std::vector<uint8_t> jpeg = test_support::SolidJpeg(10000, 10000, colour, 20);
    ASSERT_TRUE(WriteAll(path, std::string(jpeg.begin(), jpeg.end())));
    struct Case {
        const char* name;
        unsigned maxWidth, maxHeight;
        bool loads;
        unsigned width, height;
    };
    const Case cases[] = {
        {"at screen size, from 1/8", 1920, 1080, true, 1080, 1080},
        {"at a size its 1/8 scale does not cover, from 1/4", 2000, 2000, true, 2000, 2000},
        {"at a size its 1/4 scale does not cover, from 1/2", 4000, 4000, true, 4000, 4000},
        {"whole", 10000, 10000, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw2d::DecodedPicture p;
        ASSERT_EQ(draw2d::DecodePictureFile(path, c.maxWidth, c.maxHeight, p), c.loads);
        if (!c.loads)
            continue;
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.pictureWidth, 10000u);
        EXPECT_EQ(p.pictureHeight, 10000u);
        ASSERT_EQ(p.pixels.size(), size_t{p.width} * p.height * 4);
        for (size_t at : {size_t{0}, p.pixels.size() / 2 + 4 * 17, p.pixels.size() - 4}) {
            EXPECT_NEAR(p.pixels[at + 0], colour.r, 6);
            EXPECT_NEAR(p.pixels[at + 1], colour.g, 6);
            EXPECT_NEAR(p.pixels[at + 2], colour.b, 6);
            EXPECT_EQ(p.pixels[at + 3], 255);
        }
    }
}

// Headers may declare any size: one of 60000 x 60000 pixels is refused before a decoder asks
// for 14 GB, through the file decoder and the canvas alike.
TEST(DecodePicture, PicturesDeclaringHugeSizesAreRefused) {
    std::string png = ReadAll(Fixture("q.png"));
    ASSERT_EQ(png.substr(12, 4), "IHDR");
    for (size_t at : {16, 20}) {  // width, height: 60000, big-endian
        png[at] = 0, png[at + 1] = 0, png[at + 2] = '\xEA', png[at + 3] = '\x60';
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));

    std::string jpeg = ReadAll(Fixture("q.jpg"));
    const size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (size_t at : {sof + 5, sof + 7})  // height, width: 65000
        jpeg[at] = '\xFD', jpeg[at + 1] = '\xE8';

    // The TIFF's first directory: its width (256) and length (257) entries made 60000.
    std::string tiff = ReadAll(Fixture("q.tif"));
    ASSERT_EQ(tiff.substr(0, 2), "II");
    const size_t directory = static_cast<uint8_t>(tiff[4]) | (static_cast<uint8_t>(tiff[5]) << 8);
    const unsigned entries = static_cast<uint8_t>(tiff[directory]);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = directory + 2 + i * 12;
        const unsigned tag =
            static_cast<uint8_t>(tiff[at]) | (static_cast<uint8_t>(tiff[at + 1]) << 8);
        if (tag == 256 || tag == 257)
            tiff[at + 8] = '\x60', tiff[at + 9] = '\xEA';
    }

    for (const std::string* bytes : {&png, &jpeg, &tiff}) {
        draw2d::DecodedPicture p;
        EXPECT_FALSE(draw2d::DecodePicture(bytes->data(), bytes->size(), 100, 100, p));
        EXPECT_FALSE(canvas::Bitmap::FromBytes(bytes->data(), bytes->size()).IsOk());
    }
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

// GDI+ decodes every pixel of a picture whatever size is wanted, so the cost is the picture's
// whole size: a 1600 x 1200 photo (1.92 M pixels) is refused by a smaller budget before it is
// decoded, with its own size told, and decoded at the bounded size within a larger one.
TEST(DecodePicture, DecodingWithinACostBudget) {
    const struct {
        uint64_t budget;
        bool decoded, tooCostly;
    } cases[] = {
        {1'000'000, false, true},
        {1'919'999, false, true},
        {1'920'000, true, false},
        {UINT64_MAX, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        draw2d::DecodedPicture p;
        bool tooCostly = !c.tooCostly;
        EXPECT_EQ(draw2d::DecodePictureFileWithinCost(Fixture("big.jpg"), 400, 400, c.budget, p,
                                                      tooCostly),
                  c.decoded);
        EXPECT_EQ(tooCostly, c.tooCostly);
        EXPECT_EQ(p.pictureWidth, 1600u);
        EXPECT_EQ(p.pictureHeight, 1200u);
        EXPECT_EQ(p.width, c.decoded ? 400u : 0u);
        EXPECT_EQ(p.pixels.empty(), !c.decoded);
    }
    // What cannot be read or decoded is not too costly, only refused.
    ScratchFolder dir;
    ASSERT_TRUE(WriteAll(dir.path() + "cut.jpg", ReadAll(Fixture("big.jpg")).substr(0, 5000)));
    for (const std::string& path : {dir.path() + "missing.jpg", dir.path() + "cut.jpg"}) {
        SCOPED_TRACE(path);
        draw2d::DecodedPicture p;
        bool tooCostly = true;
        EXPECT_FALSE(draw2d::DecodePictureFileWithinCost(path, 400, 400, UINT64_MAX, p, tooCostly));
        EXPECT_FALSE(tooCostly);
        EXPECT_TRUE(p.pixels.empty());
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
