// Drawing conventions of the device: pixel coverage, orientation, render targets, blending,
// depth, buffers and the context handover between threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "headless_device.h"

namespace gfx_test {
namespace {

using namespace gfx;

// Opens a new 16 x 12 device for each test; unequal sides make swapped axes show. Two colour
// orders meet in these tests: Clear, vertices and texture data take 0xAARRGGBB, while Pixel gives
// 0xRRGGBBAA. Opaque blue goes in as 0xFF0000FF and comes back as 0x0000FFFF.
class DeviceTest : public HeadlessDevice {
  protected:
    void SetUp() override { OpenDevice(kW, kH); }
    static constexpr unsigned kW = 16, kH = 12;
};

// A quad's pixel rectangle: which pixels a quad from (x0, y0) to (x1, y1) must cover when
// pixel i's centre sits at i + 0.5.
struct CoverageCase {
    float x0, y0, x1, y1;
    unsigned left, top, right, bottom;  // covered pixels: [left, right) x [top, bottom)
};

TEST_F(DeviceTest, QuadCoversExactlyThePixelsWhoseCentresItContains) {
    // In the third case x runs from 1.6 to 5.4: centre 1.5 is outside, 2.5 to 4.5 are inside and
    // 5.5 is outside, hence columns 2 to 4. In the fourth, centres at 0.5 lie on the left and top
    // edges and count, those at 4.5 lie on the right and bottom edges and do not. The last case
    // starts outside the target and is cut at its border.
    const CoverageCase cases[] = {
        {0.0f, 0.0f, kW, kH, 0, 0, kW, kH},  // the whole target, no more
        {2.0f, 3.0f, 6.0f, 8.0f, 2, 3, 6, 8},   {1.6f, 2.6f, 5.4f, 7.4f, 2, 3, 5, 7},
        {0.5f, 0.5f, 4.5f, 4.5f, 0, 0, 4, 4},  // edges through centres: top-left rule
        {-3.0f, -3.0f, 3.0f, 2.0f, 0, 0, 3, 2},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        // Black again for each case, so a pixel left white by the previous quad cannot pass for
        // covered.
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
        DrawQuad(c.x0, c.y0, c.x1, c.y1);  // no texture: white
        const auto pixels = BackBuffer();
        for (unsigned y = 0; y < kH; ++y) {
            for (unsigned x = 0; x < kW; ++x) {
                // Pixels outside the rectangle are checked too, so a quad that covers too much
                // fails just like one that covers too little.
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(Pixel(pixels, kW, x, y), inside ? 0xFFFFFFFFu : 0x000000FFu)
                    << "pixel " << x << "," << y;
            }
        }
    }
}

// With the scissor test on, draws and whole clears reach only the scissor rectangle (row 0 at
// the top), on the back buffer and on a render target alike; rectangle clears in between do
// not move it, and with the test off a draw covers the target again.
TEST_F(DeviceTest, ScissorCutsDrawsAndClearsToItsRectangle) {
    Texture* target = nullptr;
    ASSERT_TRUE(device_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                       &target, nullptr));
    Surface* targetSurface = nullptr;
    Surface* backBuffer = nullptr;
    ASSERT_TRUE(target->GetSurfaceLevel(0, &targetSurface));
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    // The two rectangles share no row, and neither lies symmetrically about the middle. If rows
    // were counted from the bottom, the scissor's rows 2 to 4 would become rows 7 to 9 and the
    // comparison would fail.
    const Rect scissor{3, 2, 9, 5};
    const Rect elsewhere{0, 8, 4, 10};
    for (Surface* surface : {backBuffer, targetSurface}) {
        SCOPED_TRACE(surface == backBuffer ? "back buffer" : "render target");
        ASSERT_TRUE(device_->SetRenderTarget(0, surface));
        // The scissor test is still off here, also in the second round, so the whole surface turns
        // black.
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
        ASSERT_TRUE(device_->SetScissorRect(&scissor));
        ASSERT_TRUE(device_->SetRenderState(RS_SCISSORTESTENABLE, 1));
        // This rectangle lies outside the scissor and must still turn blue: a clear with its own
        // rectangle is not cut by the scissor.
        ASSERT_TRUE(device_->Clear(1, &elsewhere, CLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
        // A whole clear right after it must again stop at the scissor, which shows that the
        // rectangle clear has left the scissor in place.
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
        DrawQuad(0.0f, 0.0f, 6.0f, kH);  // white, over the scissor's left half
        ASSERT_TRUE(device_->SetRenderState(RS_SCISSORTESTENABLE, 0));
        std::vector<uint8_t> pixels(kW * kH * 4);
        if (surface == backBuffer) {
            pixels = BackBuffer();
        } else {
            ASSERT_TRUE(device_->ReadSurfaceBytes(surface, pixels.data(), kW * 4));
        }
        for (unsigned y = 0; y < kH; ++y) {
            for (unsigned x = 0; x < kW; ++x) {
                const auto in = [x, y](const Rect& r) {
                    return int(x) >= r.left && int(x) < r.right && int(y) >= r.top &&
                           int(y) < r.bottom;
                };
                // Inside the scissor, columns 3 to 5 are white from the quad and columns 6 to 8
                // keep the red clear. The rest is blue in the other rectangle and black elsewhere.
                const uint32_t expected = in(scissor)     ? (x < 6 ? 0xFFFFFFFFu : 0xFF0000FFu)
                                          : in(elsewhere) ? 0x0000FFFFu
                                                          : 0x000000FFu;
                ASSERT_EQ(Pixel(pixels, kW, x, y), expected) << "pixel " << x << "," << y;
            }
        }
        // The scissor rectangle is still set, only its test is off; pixel (0, 0) lies outside it
        // and turns white only if the rectangle no longer counts.
        DrawQuad(0.0f, 0.0f, kW, kH);
        pixels = BackBuffer();
        // BackBuffer reads the back buffer alone, so for the render target its bytes are replaced
        // by the target's own.
        if (surface != backBuffer) {
            ASSERT_TRUE(device_->ReadSurfaceBytes(surface, pixels.data(), kW * 4));
        }
        EXPECT_EQ(Pixel(pixels, kW, 0, 0), 0xFFFFFFFFu) << "the test off, the draw covers all";
    }
    // The back buffer is bound again before the target's surface is released, so the device does
    // not keep drawing into it.
    ASSERT_TRUE(device_->SetRenderTarget(0, backBuffer));
    EXPECT_FALSE(device_->SetScissorRect(nullptr));
    SafeRelease(backBuffer);
    SafeRelease(targetSurface);
    SafeRelease(target);
}

// Row 0 of a texture is the top of what is drawn, directly and through a render target.
TEST_F(DeviceTest, TextureRowZeroIsTheTopOnScreenAndThroughARenderTarget) {
    // Two rows: red on top, blue below.
    Texture* picture = MakeTexture(1, 2, {0xFFFF0000, 0xFF0000FF});
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(device_->SetTexture(0, picture));
    DrawQuad(0.0f, 0.0f, kW, kH);
    auto pixels = BackBuffer();
    EXPECT_EQ(Pixel(pixels, kW, 3, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, kW, 3, kH - 1), 0x0000FFFFu);

    // Draw the same into a render target, then show the target as a texture.
    Texture* target = nullptr;
    ASSERT_TRUE(device_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                       &target, nullptr));
    Surface* targetSurface = nullptr;
    Surface* backBuffer = nullptr;
    ASSERT_TRUE(target->GetSurfaceLevel(0, &targetSurface));
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    ASSERT_TRUE(device_->SetRenderTarget(0, targetSurface));
    DrawQuad(0.0f, 0.0f, kW, kH);
    std::vector<float> texels;
    // ReadSurface gives four floats per texel, red first, from the top row down. The last row
    // starts at texel 11 * 16 = 176, float 704, so its blue value is float 706.
    ASSERT_TRUE(device_->ReadSurface(targetSurface, &texels));
    EXPECT_FLOAT_EQ(texels[0], 1.0f);                        // (0, 0) red
    EXPECT_FLOAT_EQ(texels[((kH - 1) * kW) * 4 + 2], 1.0f);  // (0, H-1) blue
    // The target has to stop being drawn into before it is sampled as a texture; reading and
    // writing the same texture in one draw is undefined.
    ASSERT_TRUE(device_->SetRenderTarget(0, backBuffer));
    // The back buffer still holds the directly drawn picture, which has the same colours; without
    // this clear the checks below could pass on the old pixels.
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
    ASSERT_TRUE(device_->SetTexture(0, target));
    DrawQuad(0.0f, 0.0f, kW, kH);
    pixels = BackBuffer();
    EXPECT_EQ(Pixel(pixels, kW, 3, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, kW, 3, kH - 1), 0x0000FFFFu);

    SafeRelease(backBuffer);
    SafeRelease(targetSurface);
    SafeRelease(target);
    SafeRelease(picture);
}

// StretchRect copies a render target onto the back buffer the same way up, whole or a part,
// and refuses what it cannot copy.
TEST_F(DeviceTest, StretchRectCopiesBetweenSurfaces) {
    Texture* target = nullptr;
    ASSERT_TRUE(device_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                       &target, nullptr));
    Surface* targetSurface = nullptr;
    Surface* backBuffer = nullptr;
    Surface* depth = nullptr;
    ASSERT_TRUE(target->GetSurfaceLevel(0, &targetSurface));
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    ASSERT_TRUE(device_->GetDepthStencilSurface(&depth));
    // Red on top, blue along the bottom row, drawn into the render target.
    ASSERT_TRUE(device_->SetRenderTarget(0, targetSurface));
    // Only the bottom row is blue, so the two halves differ and an upside-down copy would put blue
    // in row 0.
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
    const Rect bottomRow{0, kH - 1, kW, kH};
    ASSERT_TRUE(device_->Clear(1, &bottomRow, CLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
    ASSERT_TRUE(device_->SetRenderTarget(0, backBuffer));
    // Green appears nowhere in the source, so a pixel the copy misses stands out.
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00, 1.0f, 0));

    // Null rectangles stand for the whole of each surface.
    ASSERT_TRUE(device_->StretchRect(targetSurface, nullptr, backBuffer, nullptr, TEXF_NONE));
    auto pixels = BackBuffer();
    EXPECT_EQ(Pixel(pixels, kW, 0, 0), 0xFF0000FFu);
    // Row 10 is the last red one; together with the blue row 11 below it, this fixes the copy to
    // the exact row.
    EXPECT_EQ(Pixel(pixels, kW, kW - 1, kH - 2), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, kW, 5, kH - 1), 0x0000FFFFu);

    // A part: the target's top-left 4 x 3 onto the back buffer's green, at (8, 6).
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    // Both rectangles are 4 x 3, so nothing is scaled. The copy ends at pixel (11, 8); (12, 8) and
    // (7, 6) are the nearest neighbours on either side and must stay green.
    const Rect from{0, 0, 4, 3}, to{8, 6, 12, 9};
    ASSERT_TRUE(device_->StretchRect(targetSurface, &from, backBuffer, &to, TEXF_NONE));
    pixels = BackBuffer();
    EXPECT_EQ(Pixel(pixels, kW, 8, 6), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, kW, 11, 8), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, kW, 12, 8), 0x00FF00FFu);
    EXPECT_EQ(Pixel(pixels, kW, 7, 6), 0x00FF00FFu);
    // Drawing afterwards goes to the render target of the device again.
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));
    EXPECT_EQ(Pixel(BackBuffer(), kW, 8, 6), 0xFFFFFFFFu);

    // One rectangle is a column wider than its source, 17 against 16, and the other has equal left
    // and right edges and so no area. A depth surface and a null source are refused as well.
    const Rect outside{0, 0, kW + 1, kH};
    const Rect empty{3, 3, 3, 5};
    EXPECT_FALSE(device_->StretchRect(targetSurface, &outside, backBuffer, nullptr, TEXF_NONE));
    EXPECT_FALSE(device_->StretchRect(targetSurface, &empty, backBuffer, nullptr, TEXF_NONE));
    EXPECT_FALSE(device_->StretchRect(depth, nullptr, backBuffer, nullptr, TEXF_NONE));
    EXPECT_FALSE(device_->StretchRect(nullptr, nullptr, backBuffer, nullptr, TEXF_NONE));

    SafeRelease(depth);
    SafeRelease(backBuffer);
    SafeRelease(targetSurface);
    SafeRelease(target);
}

// Rows written from memory land in a render target the right way up, where drawing and copies
// see them; reading, whole or a band of rows, gives the bytes back in the same order. Bad calls
// are refused.
TEST_F(DeviceTest, SurfaceBytesGoBetweenMemoryAndRenderTargets) {
    Texture* target = nullptr;
    Texture* floats = nullptr;
    ASSERT_TRUE(device_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                       &target, nullptr));
    ASSERT_TRUE(device_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_R32F, POOL_DEFAULT,
                                       &floats, nullptr));
    Surface* surface = nullptr;
    Surface* floatSurface = nullptr;
    Surface* backBuffer = nullptr;
    Surface* depth = nullptr;
    ASSERT_TRUE(target->GetSurfaceLevel(0, &surface));
    ASSERT_TRUE(floats->GetSurfaceLevel(0, &floatSurface));
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    ASSERT_TRUE(device_->GetDepthStencilSurface(&depth));
    ASSERT_TRUE(device_->SetRenderTarget(0, surface));
    // The rows not written later keep this colour, which reads back as bytes 0x10, 0x20, 0x30 and
    // 0xFF.
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF102030, 1.0f, 0));

    // Rows 2..4 from memory with a padded pitch: bytes R, G, B, A of pixel (x, y).
    constexpr unsigned kPitch = kW * 4 + 12;
    // A row takes 64 bytes of pixels and 12 of padding, 76 in all. The filler 0xEE marks the
    // padding, so a call that treats the rows as tightly packed gives itself away.
    std::vector<uint8_t> rows(kPitch * 3, 0xEE);
    for (unsigned y = 0; y < 3; ++y) {
        for (unsigned x = 0; x < kW; ++x) {
            uint8_t* p = &rows[y * kPitch + x * 4];
            // Red tells the column, at most 150 and so within a byte, and green the row of the
            // surface the pixel is meant for: source row 0 carries 2. A shift in either direction
            // shows in the values.
            p[0] = static_cast<uint8_t>(x * 10);
            p[1] = static_cast<uint8_t>(y + 2);
            p[2] = 200;
            p[3] = 255;
        }
    }
    // The arguments are the first surface row and the number of rows, so rows 2, 3 and 4 are
    // written.
    ASSERT_TRUE(device_->WriteSurfaceRows(surface, 2, 3, rows.data(), kPitch));

    std::vector<uint8_t> read(kPitch * kH, 0xEE);
    // The buffer uses the same padded pitch, so reading is held to the same layout as writing.
    ASSERT_TRUE(device_->ReadSurfaceBytes(surface, read.data(), kPitch));
    for (unsigned y = 0; y < kH; ++y) {
        for (unsigned x = 0; x < kW; ++x) {
            const uint8_t* p = &read[y * kPitch + x * 4];
            // Rows above and below the written ones must still have the cleared colour, which
            // catches a write that lands too far up, too far down or runs on.
            const bool written = y >= 2 && y < 5;
            EXPECT_EQ(p[0], written ? x * 10 : 0x10) << x << "," << y;
            EXPECT_EQ(p[1], written ? y : 0x20) << x << "," << y;
            EXPECT_EQ(p[2], written ? 200 : 0x30) << x << "," << y;
            EXPECT_EQ(p[3], 255) << x << "," << y;
        }
        EXPECT_EQ(read[y * kPitch + kW * 4], 0xEE) << "the padding is left alone";
    }
    // Read back as a band: rows 3..5 land at the start of the buffer, the padding left alone.
    std::vector<uint8_t> band(kPitch * 3, 0xEE);
    // Surface row 3 goes to row 0 of the buffer. The band takes in written rows 3 and 4 and the
    // untouched row 5, so it crosses the border between the two.
    ASSERT_TRUE(device_->ReadSurfaceRows(surface, 3, 3, band.data(), kPitch));
    for (unsigned y = 0; y < 3; ++y) {
        // Compares pixel bytes only; the padding gets its own check on the next line.
        EXPECT_EQ(0, std::memcmp(&band[y * kPitch], &read[(y + 3) * kPitch], kW * 4)) << y;
        EXPECT_EQ(band[y * kPitch + kW * 4], 0xEE);
    }
    // Copied onto the back buffer, row 2 is where it was written.
    ASSERT_TRUE(device_->SetRenderTarget(0, backBuffer));
    ASSERT_TRUE(device_->StretchRect(surface, nullptr, backBuffer, nullptr, TEXF_NONE));
    const auto pixels = BackBuffer();
    // Column 3 has red 30, which is 0x1E, green 2 for its row, blue 200, which is 0xC8, and full
    // alpha. Row 1 above it still has the cleared colour.
    EXPECT_EQ(Pixel(pixels, kW, 3, 2), 0x1E02C8FFu);
    EXPECT_EQ(Pixel(pixels, kW, 3, 1), 0x102030FFu);

    // Refused in turn: rows running past the bottom (11 and 12 of 0 to 11), no rows at all, a
    // pitch of 60 bytes for 64 bytes of pixels, and the surfaces that are not 8-bit render
    // targets: back buffer, float texture and depth. The band reads follow the same list.
    EXPECT_FALSE(device_->WriteSurfaceRows(surface, kH - 1, 2, rows.data(), kPitch));
    EXPECT_FALSE(device_->WriteSurfaceRows(surface, 0, 0, rows.data(), kPitch));
    EXPECT_FALSE(device_->WriteSurfaceRows(surface, 0, 1, rows.data(), kW * 4 - 4));
    EXPECT_FALSE(device_->WriteSurfaceRows(backBuffer, 0, 1, rows.data(), kPitch));
    EXPECT_FALSE(device_->WriteSurfaceRows(floatSurface, 0, 1, rows.data(), kPitch));
    EXPECT_FALSE(device_->WriteSurfaceRows(depth, 0, 1, rows.data(), kPitch));
    EXPECT_FALSE(device_->ReadSurfaceRows(surface, kH - 1, 2, band.data(), kPitch));
    EXPECT_FALSE(device_->ReadSurfaceRows(surface, 0, 0, band.data(), kPitch));
    EXPECT_FALSE(device_->ReadSurfaceRows(surface, 0, 1, band.data(), kW * 4 - 4));
    EXPECT_FALSE(device_->ReadSurfaceRows(backBuffer, 0, 1, band.data(), kPitch));
    EXPECT_FALSE(device_->ReadSurfaceRows(floatSurface, 0, 1, band.data(), kPitch));
    EXPECT_FALSE(device_->ReadSurfaceRows(depth, 0, 1, band.data(), kPitch));
    // The whole-surface read also needs a pitch of at least 64 bytes and refuses float, depth and
    // null surfaces.
    EXPECT_FALSE(device_->ReadSurfaceBytes(surface, read.data(), kW * 4 - 4));
    EXPECT_FALSE(device_->ReadSurfaceBytes(floatSurface, read.data(), kPitch));
    EXPECT_FALSE(device_->ReadSurfaceBytes(depth, read.data(), kPitch));
    EXPECT_FALSE(device_->ReadSurfaceBytes(nullptr, read.data(), kPitch));

    SafeRelease(depth);
    SafeRelease(backBuffer);
    SafeRelease(floatSurface);
    SafeRelease(surface);
    SafeRelease(floats);
    SafeRelease(target);
}

TEST_F(DeviceTest, SettingRenderTargetZeroResetsTheViewportToItsSize) {
    Texture* small = nullptr;
    ASSERT_TRUE(device_->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                       &small, nullptr));
    Surface* smallSurface = nullptr;
    Surface* backBuffer = nullptr;
    ASSERT_TRUE(small->GetSurfaceLevel(0, &smallSurface));
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    // No viewport is set by the test; binding the target has to bring the viewport to 4 x 4 by
    // itself.
    ASSERT_TRUE(device_->SetRenderTarget(0, smallSurface));
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
    DrawQuad(2.0f, 2.0f, 4.0f, 4.0f);  // pixels 2..3 of the 4 x 4 target
    std::vector<float> texels;
    ASSERT_TRUE(device_->ReadSurface(smallSurface, &texels));
    // Texel (1, 1) lies just outside the quad and starts at float 20; (2, 2) and (3, 3) are the
    // corners of the covered part, at floats 40 and 60.
    EXPECT_FLOAT_EQ(texels[(1 * 4 + 1) * 4], 0.0f);
    EXPECT_FLOAT_EQ(texels[(2 * 4 + 2) * 4], 1.0f);
    EXPECT_FLOAT_EQ(texels[(3 * 4 + 3) * 4], 1.0f);

    // The way back matters as well: the far corner of the 16 x 12 back buffer turns white only if
    // the viewport has grown again.
    ASSERT_TRUE(device_->SetRenderTarget(0, backBuffer));
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
    DrawQuad(0.0f, 0.0f, kW, kH);
    const auto pixels = BackBuffer();
    EXPECT_EQ(Pixel(pixels, kW, kW - 1, kH - 1), 0xFFFFFFFFu);
    SafeRelease(backBuffer);
    SafeRelease(smallSurface);
    SafeRelease(small);
}

// The blend set-ups the frame uses, with the stage-0 alpha source each one goes with.
struct BlendCase {
    // The blend factors and the alpha source belong together: a factor that uses source alpha
    // gives another result when alpha comes from the vertex instead of the texture.
    const char* name;
    Dword src, dest;
    Dword alphaArg;  // TSS_ALPHAARG1
    Color background, quadColor;
    uint32_t textureArgb;
};

TEST_F(DeviceTest, BlendSetupsGiveTheExpectedColours) {
    // Worked through: the logo's alpha 0x40 is about 0.25, so red 0.25 and blue 0.75 remain. The
    // fade has 0.5 everywhere, and 0.5 * 0.5 + 0.5 * (1 - 0.5) = 0.5 leaves the grey unchanged.
    // Adding gives 0x30, 0x40, 0x50 from 0x20 plus 0x10, 0x20, 0x30; the copy gives just the
    // texture's colour.
    const BlendCase cases[] = {
        // Logo: texture alpha over the frame: 0.25 red over blue.
        {"logo", BLEND_SRCALPHA, BLEND_INVSRCALPHA, TA_TEXTURE, 0xFF0000FF, 0xFFFFFFFF, 0x40FF0000},
        // Cross-fade: colour g in all four bytes, alpha from the vertex, source x source colour.
        {"fade", BLEND_SRCCOLOR, BLEND_INVSRCALPHA, TA_DIFFUSE, 0xFF808080, 0x80808080, 0xFFFFFFFF},
        // Additive accumulation.
        {"add", BLEND_ONE, BLEND_ONE, TA_TEXTURE, 0xFF202020, 0xFFFFFFFF, 0xFF102030},
        // Opaque copy.
        {"copy", BLEND_ONE, BLEND_ZERO, TA_TEXTURE, 0xFF202020, 0xFFFFFFFF, 0xFF102030},
    };
    auto channel = [](uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0; };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* texture = MakeTexture(1, 1, {c.textureArgb});
        ASSERT_NE(texture, nullptr);
        device_->SetTexture(0, texture);
        // Chooses whether the stage's alpha comes from the texture or from the vertex colour; the
        // expected value below follows the same choice.
        device_->SetTextureStageState(0, TSS_ALPHAARG1, c.alphaArg);
        device_->SetRenderState(RS_ALPHABLENDENABLE, 0);
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, c.background, 1.0f, 0));
        device_->SetRenderState(RS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(RS_SRCBLEND, c.src);
        device_->SetRenderState(RS_DESTBLEND, c.dest);
        DrawTintedQuad(0.0f, 0.0f, kW, kH, c.quadColor);
        device_->SetRenderState(RS_ALPHABLENDENABLE, 0);
        const auto pixels = BackBuffer();
        const uint32_t got = Pixel(pixels, kW, 5, 5);
        // Expected per channel from the blend equation in floating point.
        for (int ch = 0; ch < 3; ++ch) {
            // The inputs are 0xAARRGGBB, so red, green and blue sit at shifts 16, 8 and 0. The
            // pixel read back is 0xRRGGBBAA, and its shifts below are 24, 16 and 8.
            const int shift = 16 - 8 * ch;
            const double tex = channel(c.textureArgb, shift), tint = channel(c.quadColor, shift);
            // Texture and vertex colour are multiplied before blending.
            const double src = tex * tint;
            const double srcAlpha =
                c.alphaArg == TA_TEXTURE ? channel(c.textureArgb, 24) : channel(c.quadColor, 24);
            const double dst = channel(c.background, shift);
            auto factor = [&](Dword f) {
                switch (f) {
                    case BLEND_ONE:
                        return 1.0;
                    case BLEND_ZERO:
                        return 0.0;
                    case BLEND_SRCALPHA:
                        return srcAlpha;
                    case BLEND_INVSRCALPHA:
                        return 1.0 - srcAlpha;
                    case BLEND_SRCCOLOR:
                        return src;
                }
                // A factor not listed gives -1, which pulls the expected value well away from a
                // valid colour instead of passing unnoticed.
                return -1.0;
            };
            // An 8-bit target cannot hold more than full brightness, so the sum is capped at 1 as
            // the device does.
            const double want = std::min(1.0, src * factor(c.src) + dst * factor(c.dest));
            const double have = ((got >> (24 - 8 * ch)) & 0xFF) / 255.0;
            // The margin is one and a half steps of an 8-bit channel, enough for rounding on the
            // way but not for a wrong factor.
            EXPECT_NEAR(have, want, 1.5 / 255) << "channel " << ch;
        }
        // The texture is taken off the stage before it is released, so the next case does not
        // start with it bound.
        device_->SetTexture(0, nullptr);
        SafeRelease(texture);
    }
}

TEST_F(DeviceTest, DepthTestOnTheBackBufferAndOnARenderTarget) {
    struct Vertex {
        float x, y, z, rhw;
        Color color;
    };
    // Draws a quad over the whole target at one depth. An ASSERT inside leaves only this lambda;
    // the failure is recorded, but the test itself goes on.
    auto quad = [this](float z, Color color) {
        const Vertex v[4] = {{0.0f, 0.0f, z, 1, color},
                             {kW, 0.0f, z, 1, color},
                             {kW, kH, z, 1, color},
                             {0.0f, kH, z, 1, color}};
        ASSERT_TRUE(device_->SetFVF(FVF_XYZRHW | FVF_DIFFUSE));
        ASSERT_TRUE(device_->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(Vertex)));
    };
    // Selects the vertex colour alone, as these quads have no texture coordinates.
    device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2);
    device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);

    Texture* target = nullptr;
    ASSERT_TRUE(device_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A16B16G16R16F,
                                       POOL_DEFAULT, &target, nullptr));
    Surface* targetSurface = nullptr;
    Surface* backBuffer = nullptr;
    ASSERT_TRUE(target->GetSurfaceLevel(0, &targetSurface));
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));

    for (Surface* surface : {backBuffer, targetSurface}) {
        SCOPED_TRACE(surface == backBuffer ? "back buffer" : "render target");
        ASSERT_TRUE(device_->SetRenderTarget(0, surface));
        // Depth starts at 1, the farthest value, so the first quad at 0.5 passes the LESS test.
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0));
        device_->SetRenderState(RS_ZENABLE, 1);
        device_->SetRenderState(RS_ZFUNC, CMP_LESS);
        quad(0.5f, 0xFFFF0000);  // passes, writes 0.5
        quad(0.7f, 0xFF00FF00);  // behind: fails
        device_->SetRenderState(RS_ZWRITEENABLE, 0);
        quad(0.3f, 0xFF0000FF);  // in front, drawn, depth stays 0.5
        device_->SetRenderState(RS_ZWRITEENABLE, 1);
        device_->SetRenderState(RS_ZFUNC, CMP_GREATER);
        // Only this last colour is checked, but it depends on the steps before. Had the quad at
        // 0.7 passed, the depth would be 0.7, this one at 0.6 would fail, and blue from the quad
        // at 0.3 would remain.
        quad(0.6f, 0xFFFFFF00);  // behind 0.5: passes with GREATER
        device_->SetRenderState(RS_ZENABLE, 0);
        std::vector<float> texels;
        ASSERT_TRUE(device_->ReadSurface(surface, &texels));
        // Yellow: red and green full, blue none. The values are read as floats because one of the
        // two surfaces holds half floats.
        EXPECT_NEAR(texels[0], 1.0f, 1e-3);
        EXPECT_NEAR(texels[1], 1.0f, 1e-3);
        EXPECT_NEAR(texels[2], 0.0f, 1e-3);
    }
    device_->SetRenderTarget(0, backBuffer);
    SafeRelease(backBuffer);
    SafeRelease(targetSurface);
    SafeRelease(target);
}

// Culling goes by the winding seen on the screen (y down), on the back buffer and on render
// targets alike.
TEST_F(DeviceTest, CullModesFollowTheWindingOnScreen) {
    Texture* target = nullptr;
    ASSERT_TRUE(device_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                       &target, nullptr));
    Surface *targetSurface = nullptr, *backBuffer = nullptr;
    ASSERT_TRUE(target->GetSurfaceLevel(0, &targetSurface));
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    const float w = kW, h = kH;
    // Clockwise on screen: right along the top, then down to the lower left.
    const TexturedVertex clockwise[3] = {
        {0.0f, 0.0f, 0, 1, 0, 0}, {w, 0.0f, 0, 1, 0, 0}, {0.0f, h, 0, 1, 0, 0}};
    // The same three corners with the last two swapped: the area is identical and only the winding
    // turns round.
    const TexturedVertex counterClockwise[3] = {clockwise[0], clockwise[2], clockwise[1]};
    // Each mode names the winding it drops: CULL_CCW keeps the clockwise triangle, CULL_CW the
    // other, and CULL_NONE both.
    const struct {
        Dword cull;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{CULL_NONE, true, true}, {CULL_CCW, true, false}, {CULL_CW, false, true}};
    // If the vertical axis is turned round for one kind of surface and not for the other, the
    // winding turns with it; running the same table on both catches that.
    for (Surface* surface : {backBuffer, targetSurface}) {
        ASSERT_TRUE(device_->SetRenderTarget(0, surface));
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (surface == backBuffer ? "back buffer " : "target ") << c.cull);
            device_->SetRenderState(RS_CULLMODE, c.cull);
            ASSERT_TRUE(device_->SetFVF(kTexturedFvf));
            for (int order = 0; order < 2; ++order) {
                // Cleared before each triangle, so a culled one leaves black and not the white of
                // the triangle before.
                ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
                ASSERT_TRUE(device_->DrawPrimitiveUP(PT_TRIANGLELIST, 1,
                                                     order == 0 ? clockwise : counterClockwise,
                                                     sizeof(TexturedVertex)));
                std::vector<float> texels;
                ASSERT_TRUE(device_->ReadSurface(surface, &texels));
                // Pixel (1, 1) is well inside the triangle, away from its edges; its red value,
                // float (16 + 1) * 4 = 68, is 1 when the triangle was drawn and 0 when it was
                // culled.
                EXPECT_EQ(texels[(1 * kW + 1) * 4] == 1.0f,
                          order == 0 ? c.clockwiseDrawn : c.counterDrawn);
            }
        }
    }
    // Culling is off again and the back buffer bound before the surfaces are released.
    device_->SetRenderState(RS_CULLMODE, CULL_NONE);
    device_->SetRenderTarget(0, backBuffer);
    SafeRelease(backBuffer);
    SafeRelease(targetSurface);
    SafeRelease(target);
}

TEST_F(DeviceTest, DiscardingLockReplacesTheWholeBuffer) {
    struct Vertex {
        float x, y, z, rhw;
        Color color;
    };
    constexpr Dword fvf = FVF_XYZRHW | FVF_DIFFUSE;
    VertexBuffer* buffer = nullptr;
    // Room for exactly six vertices, two triangles; the refused draw at the end relies on this
    // size.
    ASSERT_TRUE(device_->CreateVertexBuffer(6 * sizeof(Vertex), USAGE_DYNAMIC | USAGE_WRITEONLY,
                                            fvf, POOL_DEFAULT, &buffer, nullptr));
    device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2);
    device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
    ASSERT_TRUE(device_->SetStreamSource(0, buffer, 0, sizeof(Vertex)));
    ASSERT_TRUE(device_->SetFVF(fvf));
    auto fill = [&](Color color, float right) {
        void* data = nullptr;
        // Offset and size 0 lock the whole buffer. Discarding means the old content is given up,
        // so all six vertices have to be written each time.
        ASSERT_TRUE(buffer->Lock(0, 0, &data, LOCK_DISCARD));
        auto* v = static_cast<Vertex*>(data);
        // Two triangles that share the diagonal from the top right to the bottom left.
        const Vertex quad[6] = {{0.0f, 0.0f, 0, 1, color},  {right, 0.0f, 0, 1, color},
                                {0.0f, kH, 0, 1, color},    {0.0f, kH, 0, 1, color},
                                {right, 0.0f, 0, 1, color}, {right, kH, 0, 1, color}};
        std::copy(std::begin(quad), std::end(quad), v);
        ASSERT_TRUE(buffer->Unlock());
    };
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
    fill(0xFFFF0000, kW);  // red, whole width
    // No pixels are read between the two draws, so this one may still be waiting when the buffer
    // is filled again.
    ASSERT_TRUE(device_->DrawPrimitive(PT_TRIANGLELIST, 0, 2));
    fill(0xFF0000FF, 4.0f);  // blue, left four columns; drawn after the red draw was queued
    ASSERT_TRUE(device_->DrawPrimitive(PT_TRIANGLELIST, 0, 2));
    const auto pixels = BackBuffer();
    EXPECT_EQ(Pixel(pixels, kW, 0, 0), 0x0000FFFFu);
    // Column 3 is the last blue one and column 4 the first to show red. If the first draw had used
    // the new vertices, column 4 would be black.
    EXPECT_EQ(Pixel(pixels, kW, 3, 5), 0x0000FFFFu);
    EXPECT_EQ(Pixel(pixels, kW, 4, 5), 0xFF0000FFu);  // the first draw kept its own content
    // Two triangles from vertex 1 need vertices 1 to 6, and the buffer ends at 5.
    EXPECT_FALSE(device_->DrawPrimitive(PT_TRIANGLELIST, 1, 2)) << "reads past the end";
    SafeRelease(buffer);
}

// Built on one thread, drawn on another, released on the first after the join: the order
// the screen saver's window and render threads follow.
TEST_F(DeviceTest, ContextMovesToTheRenderThreadAndBack) {
    Texture* texture = MakeTexture(1, 1, {0xFF00FF00});
    // A context can be current on one thread at a time, so this thread has to let go before the
    // other one draws.
    device_->ReleaseCurrent();
    bool presented = false;
    std::thread render([&] {
        // Nothing is called to take the context over; the first device call on this thread has to
        // do it. If it fails, the ASSERT leaves the lambda and the flag below stays false.
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0));
        presented = device_->Present(nullptr, nullptr, 0, nullptr);
        device_->SetTexture(0, texture);
        DrawQuad(0.0f, 0.0f, kW, kH);
    });
    // After the join the other thread no longer uses the device and its write to the flag is
    // visible here, so the flag can be read and the device used without a lock.
    render.join();
    EXPECT_TRUE(presented);
    // The green texture was made on the first thread, drawn on the second and is read on the first
    // again, so it has to live through both handovers.
    const auto pixels = BackBuffer();
    EXPECT_EQ(Pixel(pixels, kW, 7, 7), 0x00FF00FFu);
    // Presenting has to work here as well, after the context has come back.
    EXPECT_TRUE(device_->Present(nullptr, nullptr, 0, nullptr));
    SafeRelease(texture);
}

}  // namespace
}  // namespace gfx_test
