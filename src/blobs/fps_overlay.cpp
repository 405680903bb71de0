/*
 * Counts frames against the caller's clock and draws the rate as textured quads, one per
 * character. Init must succeed before Draw shows anything: it renders the character strip once
 * into a texture, and Draw then picks cells from it by texture coordinates. Draw also feeds the
 * counter, so the rate measures calls to Draw, and the text changes only when an interval ends.
 */
#include "blobs/fps_overlay.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "blobs/quads.h"
#include "draw2d/glyph_strip.h"

namespace {

// Every character the text uses, one cell each in the texture.
constexpr char kCharacters[] = "0123456789.FPS: -";
// Leaves out the terminating zero: 17 cells, so the strip is 17 x 12 = 204 pixels wide.
constexpr int kCellCount = sizeof kCharacters - 1;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 22;
constexpr double kFontPixels = 17.0;
constexpr float kMargin = 5.0f;
constexpr double kBaselineAboveBottom = 5.0;
constexpr double kOutlineWidth = 3.0;
constexpr int kMaxCharacters = 23;  // the text's room

}  // namespace

gfx::Rect FpsOverlay::Bounds() {
    const int32_t margin = static_cast<int32_t>(kMargin);
    return gfx::Rect{margin, margin, margin + kCellWidth * kMaxCharacters, margin + kCellHeight};
}

bool FpsCounter::Count(double seconds) {
    // The first call only starts the clock. Calls at 0.0, 0.5 and 1.0 seconds then count two
    // frames over 1.0 second, a rate of 2.
    if (frames_ < 0) {
        intervalStart_ = seconds;
        frames_ = 0;
        return false;
    }
    ++frames_;
    const double elapsed = seconds - intervalStart_;
    if (elapsed < 1.0) {
        return false;
    }
    rate_ = static_cast<double>(frames_) / elapsed;
    intervalStart_ = seconds;
    frames_ = 0;
    return true;
}

bool FpsOverlay::Init(gfx::Device* device) {
    Release();
    // White characters with a dark outline, readable over any colour, each centred in its cell.
    std::vector<uint8_t> characters;
    const draw2d::GlyphStripStyle style{kCellWidth, kCellHeight, kFontPixels, kBaselineAboveBottom,
                                        kOutlineWidth};
    // The null test has to come before CreateTexture, which is called through the device.
    if (!draw2d::DrawGlyphStrip(kCharacters, style, characters) || device == nullptr ||
        !device->CreateTexture(kCellWidth * kCellCount, kCellHeight, 1, gfx::USAGE_DYNAMIC,
                               gfx::FMT_A8R8G8B8, gfx::POOL_DEFAULT, &glyphs_, nullptr)) {
        return false;
    }
    gfx::LockedRect locked{};
    if (!glyphs_->LockRect(0, &locked, nullptr, gfx::LOCK_DISCARD)) {
        Release();
        return false;
    }
    // The texture keeps B, G, R, A per pixel.
    for (int y = 0; y < kCellHeight; ++y) {
        const uint8_t* in =
            characters.data() + static_cast<size_t>(y) * kCellWidth * kCellCount * 4;
        // Rows are stepped by the locked pitch, which may be larger than the 816 bytes of pixels
        // in a row.
        unsigned char* out = static_cast<unsigned char*>(locked.bits) + y * locked.pitch;
        for (int x = 0; x < kCellWidth * kCellCount; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    glyphs_->UnlockRect(0);
    std::snprintf(text_, sizeof text_, "FPS: --");
    // A fresh counter keeps the time before a rebuild out of the first interval.
    counter_ = FpsCounter();
    return true;
}

void FpsOverlay::Release() {
    gfx::SafeRelease(glyphs_);
}

void FpsOverlay::Draw(gfx::Device* device, double seconds) {
    if (glyphs_ == nullptr) {
        return;
    }
    if (counter_.Count(seconds)) {
        std::snprintf(text_, sizeof text_, "FPS: %.1f", counter_.Rate());
    }
    SetOverlayStates(device, glyphs_);
    float x = kMargin;
    static_assert(sizeof text_ - 1 <= static_cast<size_t>(kMaxCharacters));
    for (const char* c = text_; *c != '\0'; ++c, x += kCellWidth) {
        const char* cell = std::strchr(kCharacters, *c);
        // A character without a cell leaves a gap, since the loop header still advances x.
        if (cell == nullptr) {
            continue;
        }
        // The cell's index gives its left edge: '.' is cell 10, so u runs from 10/17 to 11/17.
        const float u0 = static_cast<float>(cell - kCharacters) / kCellCount;
        const float u1 = u0 + 1.0f / kCellCount;
        DrawTexturedQuad(device, QuadRect{u0, 0.0f, u1, 1.0f},
                         QuadRect{x, kMargin, x + kCellWidth, kMargin + kCellHeight});
    }
    device->SetRenderState(gfx::RS_ALPHABLENDENABLE, false);
}
