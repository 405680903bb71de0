// Pictures and cube maps into textures: sizes, orientation and broken input.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../../unit/gfx/dds_builder.h"
#include "headless_device.h"

namespace gfx_test {
namespace {

using namespace gfx;

// A PNG of `w` x `h` whose top row is red and the rest blue (opaque), or JPEG bytes; with
// `noise`, texels vary so the compressed data is long.
std::vector<uint8_t> EncodePicture(int w, int h, const char* type = "png", bool noise = false) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            guchar* p = pixels + y * stride + x * 4;
            p[0] = y == 0 ? 255 : 0;
            p[1] = noise ? static_cast<guchar>((x * 7919 + y * 104729) % 251) : 0;
            p[2] = y == 0 ? 0 : 255;
            p[3] = 255;
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    GdkPixbuf* saved = pixbuf;
    if (std::string(type) == "jpeg") {
        saved = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
        gdk_pixbuf_fill(saved, 0x336699FF);
    }
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(saved, &buffer, &size, type, nullptr, nullptr));
    std::vector<uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    if (saved != pixbuf)
        g_object_unref(saved);
    g_object_unref(pixbuf);
    return bytes;
}

std::string WriteTemp(const std::vector<uint8_t>& bytes, const char* suffix) {
    std::string path = ::testing::TempDir() + "gfx_loader_" + std::to_string(getpid()) + suffix;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

class LoadersTest : public HeadlessDevice {
  protected:
    void SetUp() override { OpenDevice(kW, kH); }
    static constexpr unsigned kW = 10, kH = 10;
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
    const std::string path = WriteTemp(EncodePicture(400, 100, "jpeg"), ".jpg");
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
    std::remove(path.c_str());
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
    const std::string path = WriteTemp(truncated, ".png");
    EXPECT_FALSE(CreateTextureFromFileAtMost(device_, path, 100, 100, nullptr, &texture));
    std::remove(path.c_str());
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(LiveObjectCount(), live);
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
    EXPECT_NE(font->GetPangoDescription(), nullptr);
    SafeRelease(font);
    EXPECT_FALSE(CreateFontW(device_, 14, 0, 700, 0, false, 1, 0, 0, 0, "\xff\xfe", &font));
    EXPECT_EQ(font, nullptr);
}

}  // namespace
}  // namespace gfx_test
