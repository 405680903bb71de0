// Pictures and cube maps into textures: sizes, orientation and broken input.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../../unit/gfx/dds_builder.h"
#include "draw2d/picture_decoder.h"
#include "loaders_fixture.h"
#include "support/portable_test.h"
#include "support/test_pictures.h"

namespace gfx_test {
namespace {

using namespace gfx;

// A PNG of `w` x `h` whose top row is red and the rest blue (opaque), or JPEG bytes of one
// colour; with `noise`, texels vary so the compressed data is long.
std::vector<uint8_t> EncodePicture(int w, int h, const char* type = "png", bool noise = false) {
    if (std::string(type) == "jpeg") {
        return test_support::SolidJpeg(w, h, {0x33, 0x66, 0x99, 255}, 75);
    }
    return test_support::EncodePng(test_support::MakePicture(w, h, [&](unsigned x, unsigned y) {
        return test_support::Rgba8{static_cast<uint8_t>(y == 0 ? 255 : 0),
                                   static_cast<uint8_t>(noise ? (x * 7919 + y * 104729) % 251 : 0),
                                   static_cast<uint8_t>(y == 0 ? 0 : 255), 255};
    }));
}

// A file of `bytes` in a folder of its own, removed with the object.
class TempPicture {
  public:
    TempPicture(const std::vector<uint8_t>& bytes, const char* suffix)
        : folder_(test_support::MakeTempFolder("gfx_loader_")), path_(folder_ / suffix) {
        EXPECT_TRUE(test_support::WriteBytes(path_, bytes));
    }
    ~TempPicture() { std::filesystem::remove_all(folder_); }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path folder_, path_;
};

TEST_F(LoadersTest, PictureFromMemoryKeepsItsSizeAndTopRow) {
    const auto png = EncodePicture(5, 4);
    ImageInfo info;
    Texture* texture = nullptr;
    ASSERT_TRUE(CreateTextureFromFileInMemoryEx(device_, png.data(), png.size(), 0, 0, 1, 0,
                                                FMT_UNKNOWN, POOL_DEFAULT, DEFAULT, DEFAULT, 0,
                                                &info, &texture));
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 4u);
    SurfaceDesc desc;
    ASSERT_TRUE(texture->GetLevelDesc(0, &desc));
    EXPECT_EQ(desc.width, 5u);
    EXPECT_EQ(desc.height, 4u);
    Surface* surface = nullptr;
    ASSERT_TRUE(texture->GetSurfaceLevel(0, &surface));
    std::vector<float> texels;
    ASSERT_TRUE(device_->ReadSurface(surface, &texels));
    EXPECT_FLOAT_EQ(texels[0], 1.0f);                // row 0 red
    EXPECT_FLOAT_EQ(texels[(1 * 5) * 4 + 2], 1.0f);  // row 1 blue
    SafeRelease(surface);
    SafeRelease(texture);
}

TEST_F(LoadersTest, PictureFileDecodedAtMostTheGivenSize) {
    const TempPicture picture(EncodePicture(400, 100, "jpeg"), "a.jpg");
    const std::string path = picture.path();
    const struct {
        unsigned maxW, maxH, wantW, wantH;
    } cases[] = {{100, 100, 100, 25}, {1000, 1000, 400, 100}, {400, 20, 80, 20}};
    for (const auto& c : cases) {
        ImageInfo info;
        Texture* texture = nullptr;
        ASSERT_TRUE(CreateTextureFromFileAtMost(device_, path, c.maxW, c.maxH, &info, &texture));
        EXPECT_EQ(info.Width, 400u);
        EXPECT_EQ(info.Height, 100u);
        SurfaceDesc desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.width, c.wantW);
        EXPECT_EQ(desc.height, c.wantH);
        SafeRelease(texture);
    }
    Texture* texture = nullptr;
    ASSERT_TRUE(CreateTextureFromFileEx(device_, path, 0, 0, 1, 0, FMT_UNKNOWN, POOL_DEFAULT,
                                        DEFAULT, DEFAULT, 0, nullptr, &texture));
    SafeRelease(texture);
}

TEST_F(LoadersTest, BrokenPicturesFailWithoutATexture) {
    const auto png = EncodePicture(64, 64, "png", true);
    const std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    const std::vector<uint8_t> garbage(300, 0x5A);
    const int live = LiveObjectCount();
    for (const auto* bytes : {&truncated, &garbage}) {
        Texture* texture = reinterpret_cast<Texture*>(1);
        EXPECT_FALSE(CreateTextureFromFileInMemoryEx(device_, bytes->data(), bytes->size(), 0, 0, 1,
                                                     0, FMT_UNKNOWN, POOL_DEFAULT, DEFAULT, DEFAULT,
                                                     0, nullptr, &texture));
        EXPECT_EQ(texture, nullptr);
    }
    Texture* texture = nullptr;
    EXPECT_FALSE(CreateTextureFromFileEx(device_, "/nonexistent/picture.png", 0, 0, 1, 0,
                                         FMT_UNKNOWN, POOL_DEFAULT, DEFAULT, DEFAULT, 0, nullptr,
                                         &texture));
    const TempPicture cut(truncated, "a.png");
    EXPECT_FALSE(CreateTextureFromFileAtMost(device_, cut.path(), 100, 100, nullptr, &texture));
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(LiveObjectCount(), live);
}

// A JPEG cut anywhere before its end marker, or cut short with an end marker appended, is
// refused like a PNG cut short, instead of loading with grey rows; bytes after the end marker
// do not matter.
TEST_F(LoadersTest, PicturesCutShortAreRefused) {
    const auto jpeg = EncodePicture(64, 64, "jpeg");
    const auto png = EncodePicture(64, 64, "png", true);
    ASSERT_GT(jpeg.size(), 200u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    std::vector<uint8_t> trailing = jpeg;
    trailing.insert(trailing.end(), {0, 1, 2, 0xFF, 0xD8, 9});
    // Cut halfway through the coded data that follows the start-of-scan header.
    size_t scan = 2;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA)) {
        ++scan;
    }
    ASSERT_LT(scan + 16, jpeg.size());
    std::vector<uint8_t> cutAndEnded(jpeg.begin(), jpeg.begin() + (scan + jpeg.size()) / 2);
    cutAndEnded.insert(cutAndEnded.end(), {0xFF, 0xD9});
    const Case cases[] = {
        {"whole JPEG", jpeg, true},
        {"JPEG with bytes after its end", trailing, true},
        {"JPEG cut in half", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}, false},
        {"JPEG without its end marker", {jpeg.begin(), jpeg.end() - 2}, false},
        {"JPEG cut short with an end marker appended", cutAndEnded, false},
        {"PNG cut in half", {png.begin(), png.begin() + png.size() / 2}, false},
        {"PNG without its end chunk", {png.begin(), png.end() - 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* texture = nullptr;
        EXPECT_EQ(CreateTextureFromFileInMemoryEx(device_, c.bytes.data(), c.bytes.size(), 0, 0, 1,
                                                  0, FMT_UNKNOWN, POOL_DEFAULT, DEFAULT, DEFAULT, 0,
                                                  nullptr, &texture),
                  c.loads);
        SafeRelease(texture);
        const TempPicture picture(c.bytes, "a.pic");
        EXPECT_EQ(CreateTextureFromFileAtMost(device_, picture.path(), 100, 100, nullptr, &texture),
                  c.loads);
        SafeRelease(texture);
    }
}

// A small PNG whose header claims `w` x `h` (its pixel data is that of a 1 x 1 picture).
std::vector<uint8_t> PngDeclaring(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = EncodePicture(1, 1);
    // Signature (8), IHDR length and type (8), then width and height; the CRC covers type and
    // data (17 bytes from offset 12).
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    return png;
}

// A grey baseline JPEG of `w` x `h` (multiples of 8) in few bytes: one component and Huffman
// tables of a single one-bit code each, so every 8 x 8 block is two zero bits.
std::vector<uint8_t> FlatJpeg(uint32_t w, uint32_t h) {
    std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    j.insert(j.end(), 64, 1);
    const uint8_t frame[] = {
        0xFF,       0xC0, 0x00, 0x0B, 8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8),
        uint8_t(w), 1,    1,    0x11, 0};
    j.insert(j.end(), std::begin(frame), std::end(frame));
    for (uint8_t table : {0x00, 0x10}) {
        const uint8_t dht[] = {0xFF, 0xC4, 0x00, 0x14, table, 1};
        j.insert(j.end(), std::begin(dht), std::end(dht));
        j.insert(j.end(), 15, 0);
        j.push_back(0);  // the one symbol: DC difference 0, or end of block
    }
    const uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0};
    j.insert(j.end(), std::begin(scan), std::end(scan));
    j.insert(j.end(), static_cast<size_t>(w / 8) * (h / 8) * 2 / 8, 0);
    j.push_back(0xFF);
    j.push_back(0xD9);
    return j;
}

// No header makes the decoder ask for more than a bounded amount of memory: a 1 kB PNG that
// declares 100000 x 100000 (30 GB of pixels) is refused before decoding, while a 100-megapixel
// JPEG, which decodes at a reduced scale, still loads.
TEST_F(LoadersTest, DeclaredSizeIsCheckedBeforeDecoding) {
    Texture* texture = nullptr;
    const auto huge = PngDeclaring(100000, 100000);
    EXPECT_FALSE(CreateTextureFromFileInMemoryEx(device_, huge.data(), huge.size(), 0, 0, 1, 0,
                                                 FMT_UNKNOWN, POOL_DEFAULT, DEFAULT, DEFAULT, 0,
                                                 nullptr, &texture));
    const TempPicture hugeFile(huge, "a.png");
    EXPECT_FALSE(
        CreateTextureFromFileAtMost(device_, hugeFile.path(), 1920, 1080, nullptr, &texture));
    EXPECT_EQ(texture, nullptr);

    const TempPicture photoFile(FlatJpeg(10000, 10000), "a.jpg");
    const std::string photo = photoFile.path();
    ImageInfo info;
    ASSERT_TRUE(CreateTextureFromFileAtMost(device_, photo, 1920, 1080, &info, &texture));
    EXPECT_EQ(info.Width, 10000u);
    EXPECT_EQ(info.Height, 10000u);
    SurfaceDesc desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 1080u);
    EXPECT_EQ(desc.height, 1080u);
    SafeRelease(texture);
}

// A JPEG of a few bytes whose header claims 65000 x 65000: decoded at 1/8 scale it would take
// many seconds for pixels nobody sees. It is refused before decoding, and said so; a photo of
// everyday size, wanted at the same screen size, still loads.
TEST_F(LoadersTest, PictureThatCostsMoreThanTheScreenDeservesIsRefusedBeforeDecoding) {
    std::vector<uint8_t> claiming = FlatJpeg(64, 64);
    const size_t frame = 7 + 64 + 5;  // the frame header's height, then its width
    for (size_t at : {frame, frame + 2}) {
        claiming[at] = 65000 >> 8;
        claiming[at + 1] = 65000 & 0xFF;
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
        unsigned ownWidth;
    };
    const Case cases[] = {
        {"JPEG claiming 65000 x 65000", claiming, false, 65000},
        {"JPEG of 6000 x 4000", FlatJpeg(6000, 4000), true, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempPicture picture(c.bytes, "a.jpg");
        const std::string path = picture.path();
        Texture* texture = nullptr;
        ImageInfo info;
        bool tooCostly = !c.loads;
        EXPECT_EQ(CreateTextureFromFileAtMost(device_, path, 640, 480, &info, &texture, &tooCostly),
                  c.loads);
        EXPECT_EQ(tooCostly, !c.loads);
        EXPECT_EQ(info.Width, c.ownWidth);
        SafeRelease(texture);
    }
}

TEST(DecodeCost, CountsJpegBlocksAtEveryScaleAndTheBudgetFollowsTheScreen) {
    struct Case {
        bool jpeg;
        unsigned width, height, shownWidth, shownHeight;
        bool withinBudget;
    };
    const Case cases[] = {
        {true, 65000, 65000, 640, 480, false},  // the header's claim: 1/8 scale still costs
        {true, 65000, 65000, 3840, 2160, false},
        {true, 6000, 4000, 640, 480, true},      // a 24-megapixel photo
        {true, 12000, 8000, 1280, 720, true},    // 96 megapixels
        {true, 17000, 12000, 1280, 720, false},  // 204 megapixels on a small screen...
        {true, 17000, 12000, 1920, 1080, true},  // ...fit a larger one
        {false, 3840, 2160, 640, 480, true},     // a 4K screenshot
        {false, 8000, 8000, 1280, 720, false},
        {false, 8000, 8000, 1920, 1080, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draw2d::DecodeCost(c.jpeg, c.width, c.height, c.shownWidth, c.shownHeight) <=
                      draw2d::DecodeBudget(c.shownWidth, c.shownHeight),
                  c.withinBudget)
            << c.jpeg << " " << c.width << "x" << c.height << " on " << c.shownWidth << "x"
            << c.shownHeight;
    }
}

TEST(DecodeSizeAcceptable, BoundsThePixelsDecoded) {
    struct Case {
        bool jpeg;
        unsigned width, height, wantWidth, wantHeight;
        bool acceptable;
    };
    const Case cases[] = {
        {false, 100000, 100000, 1920, 1080, false},  // 10 gigapixels
        {false, 8192, 8192, 1920, 1080, true},       // exactly the limit
        {false, 8192, 8193, 1920, 1080, false},
        {true, 10000, 10000, 1080, 1080, true},     // decoded at 1/8
        {true, 65535, 65535, 1920, 1080, true},     // 1/8 of the largest JPEG
        {true, 65535, 65535, 65535, 65535, false},  // wanted whole
        {true, 20000, 20000, 20000, 20000, false},
        {false, 1, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            draw2d::DecodeSizeAcceptable(c.jpeg, c.width, c.height, c.wantWidth, c.wantHeight),
            c.acceptable)
            << c.jpeg << " " << c.width << "x" << c.height;
    }
}

TEST_F(LoadersTest, BrokenCubeMapsFail) {
    const uint32_t colors[6] = {1, 2, 3, 4, 5, 6};
    DdsSpec good;
    good.edge = 4;
    good.mipCount = 3;
    const auto valid = DdsCube(good, colors);
    CubeTexture* cube = nullptr;
    ASSERT_TRUE(CreateCubeTextureFromFileInMemory(device_, valid.data(), valid.size(), &cube));
    EXPECT_EQ(cube->GetLevelCount(), 3u);
    SafeRelease(cube);

    const std::vector<uint8_t> truncated(valid.begin(), valid.end() - 1);
    DdsSpec fiveFaces = good;
    fiveFaces.caps2 = 0x7E00;
    DdsSpec tooManyLevels = good;
    tooManyLevels.mipCount = 4;
    DdsSpec compressed = good;
    compressed.pixelFlags = 0x4;
    compressed.fourCC = 0x31545844;  // DXT1
    DdsSpec huge = good;
    huge.edge = 1u << 20;
    DdsSpec empty = good;
    empty.edge = 0;
    std::vector<uint8_t> badMagic = valid;
    badMagic[0] = 'X';
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated", truncated},
        {"header only", DdsHeader(good)},
        {"bad magic", badMagic},
        {"five faces", DdsCube(fiveFaces, colors)},
        {"too many levels", DdsCube(tooManyLevels, colors)},
        {"compressed", DdsCube(compressed, colors)},
        {"huge", DdsHeader(huge)},
        {"empty", DdsHeader(empty)},
        {"nothing", {}},
    };
    const int live = LiveObjectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cube = reinterpret_cast<CubeTexture*>(1);
        EXPECT_FALSE(
            CreateCubeTextureFromFileInMemory(device_, c.bytes.data(), c.bytes.size(), &cube));
        EXPECT_EQ(cube, nullptr);
    }
    EXPECT_EQ(LiveObjectCount(), live);
}

TEST_F(LoadersTest, FontKeepsItsDescription) {
    Font* font = nullptr;
    ASSERT_TRUE(CreateFontW(device_, 14, 0, 700, 0, false, 1, 0, 0, 0, "Tahoma Полужирный", &font));
    EXPECT_EQ(font->GetFaceName(), "Tahoma Полужирный");
    EXPECT_EQ(font->GetHeight(), 14);
    EXPECT_EQ(font->GetWeight(), 700u);
    EXPECT_FALSE(font->IsItalic());
    SafeRelease(font);
    EXPECT_FALSE(CreateFontW(device_, 14, 0, 700, 0, false, 1, 0, 0, 0, "\xff\xfe", &font));
    EXPECT_EQ(font, nullptr);
}

}  // namespace
}  // namespace gfx_test
