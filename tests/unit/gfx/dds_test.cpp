// DDS cube-map headers: formats, levels and where each face's texels lie.

#include <gtest/gtest.h>

#include "dds_builder.h"
#include "gfx/dds.h"

namespace {

using namespace gfx;
using namespace gfx_test;

// Each spec changes only the header fields that select a format: the alpha flag and alpha mask for
// BGRX, swapped red and blue masks for RGBA, the fourCC for half floats. The face colours don't
// matter here, as no texel is read back.
TEST(Dds, FormatsFromThePixelFormat) {
    const uint32_t colors[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    DdsSpec bgra;
    DdsSpec bgrx;
    bgrx.pixelFlags = 0x40;
    bgrx.masks[3] = 0;
    DdsSpec rgba;
    rgba.masks[0] = 0xFF;
    rgba.masks[2] = 0xFF0000;
    DdsSpec half;
    half.pixelFlags = 0x4;
    half.fourCC = 113;
    half.bytesPerTexel = 8;
    const struct {
        DdsSpec spec;
        Format format;
        bool opaque, rgbaOrder;
        unsigned bytes;
    } cases[] = {
        {bgra, FMT_A8R8G8B8, false, false, 4},
        {bgrx, FMT_X8R8G8B8, true, false, 4},
        {rgba, FMT_A8B8G8R8, false, true, 4},
        {half, FMT_A16B16G16R16F, false, false, 8},
    };
    for (const auto& c : cases) {
        auto bytes = DdsCube(c.spec, colors);
        // DdsCube writes four bytes per texel whatever bytesPerTexel says, giving 128 + 6 * 4 * 4
        // = 224 bytes. An eight-byte format needs 128 + 192 = 320, so the buffer is grown with
        // zeros.
        if (c.bytes == 8)
            bytes.resize(128 + 6 * 4 * 8);  // texel data of the right length
        dds::CubeImage image;
        ASSERT_TRUE(dds::ParseCube(bytes.data(), bytes.size(), &image)) << c.format;
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.opaque, c.opaque);
        EXPECT_EQ(image.rgbaOrder, c.rgbaOrder);
        EXPECT_EQ(image.bytesPerTexel, c.bytes);
        EXPECT_EQ(image.edge, 2u);
        EXPECT_EQ(image.levels, 1u);
    }
}

TEST(Dds, FacesAndLevelsFollowEachOther) {
    const uint32_t colors[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    DdsSpec spec;
    spec.edge = 4;
    spec.mipCount = 3;  // 4x4, 2x2, 1x1: 21 texels per face
    const auto bytes = DdsCube(spec, colors);
    dds::CubeImage image;
    ASSERT_TRUE(dds::ParseCube(bytes.data(), bytes.size(), &image));
    EXPECT_EQ(image.faceBytes, 21u * 4);
    for (unsigned face = 0; face < 6; ++face) {
        for (unsigned level = 0; level < 3; ++level) {
            // Put32 stores the low byte first, so byte 0 of a texel is the low byte of its face
            // colour.
            EXPECT_EQ(image.Level(face, level)[0], 0xA0 + face);
        }
    }
    // Faces are stored whole, one after another, 84 bytes apart. Level 2 starts after 16 + 4 = 20
    // texels, at byte 80.
    EXPECT_EQ(image.Level(1, 0) - image.Level(0, 0), 84);
    EXPECT_EQ(image.Level(0, 2) - image.Level(0, 0), 80);
    EXPECT_FALSE(dds::ParseCube(bytes.data(), bytes.size() - 1, &image)) << "one byte short";
}

}  // namespace
