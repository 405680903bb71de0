// The fps text's glyph strip over GDI+: white characters with a dark outline, each centred in
// its own cell, on transparent ground.

#include "draw2d/glyph_strip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The style of the frames-per-second text.
const draw2d::GlyphStripStyle kStyle{12, 22, 17.0, 5.0, 3.0};

struct Ink {
    int white = 0, dark = 0;       // opaque white pixels; outline pixels (dark, visible)
    double centreX = 0, top = 99;  // alpha-weighted middle across the cell; first inked row
    int bottom = -1;               // last inked row
};

Ink InkOfCell(const std::vector<uint8_t>& rgba, int cell, int cells) {
    Ink ink;
    double weight = 0;
    const int rowPixels = kStyle.cellWidth * cells;
    for (int y = 0; y < kStyle.cellHeight; ++y) {
        for (int x = 0; x < kStyle.cellWidth; ++x) {
            const uint8_t* p =
                &rgba[(static_cast<size_t>(y) * rowPixels + cell * kStyle.cellWidth + x) * 4];
            if (p[3] == 0)
                continue;
            ink.white += p[3] == 255 && p[0] > 240 && p[1] > 240 && p[2] > 240;
            ink.dark += p[3] > 100 && p[0] < 64 && p[1] < 64 && p[2] < 64;
            ink.centreX += (x + 0.5) * p[3];
            weight += p[3];
            ink.top = std::min<double>(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    if (weight > 0)
        ink.centreX /= weight;
    return ink;
}

TEST(GlyphStrip, CharactersAreWhiteOutlinedAndCentredInTheirCells) {
    const char characters[] = "08:F";
    const int cells = sizeof characters - 1;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(draw2d::DrawGlyphStrip(characters, kStyle, rgba));
    ASSERT_EQ(rgba.size(), static_cast<size_t>(kStyle.cellWidth) * cells * kStyle.cellHeight * 4);
    for (int cell = 0; cell < cells; ++cell) {
        SCOPED_TRACE(characters[cell]);
        const Ink ink = InkOfCell(rgba, cell, cells);
        EXPECT_GT(ink.white, 3);
        EXPECT_GT(ink.dark, 3);
        EXPECT_NEAR(ink.centreX, kStyle.cellWidth / 2.0, 1.5);
        // Nothing below the outline under the baseline; the tall ones reach the upper part.
        EXPECT_LE(ink.bottom, kStyle.cellHeight - kStyle.baselineAboveBottom + 2);
        if (characters[cell] != ':') {
            EXPECT_LT(ink.top, kStyle.cellHeight / 3.0);
        }
    }
    // The ground stays transparent.
    EXPECT_EQ(rgba[3], 0);
}

TEST(GlyphStrip, NothingToDrawFails) {
    std::vector<uint8_t> rgba(4);
    EXPECT_FALSE(draw2d::DrawGlyphStrip("", kStyle, rgba));
    EXPECT_TRUE(rgba.empty());
    draw2d::GlyphStripStyle noCells = kStyle;
    noCells.cellWidth = 0;
    EXPECT_FALSE(draw2d::DrawGlyphStrip("0", noCells, rgba));
    draw2d::GlyphStripStyle noFont = kStyle;
    noFont.fontPixels = 0;
    EXPECT_FALSE(draw2d::DrawGlyphStrip("0", noFont, rgba));
}

}  // namespace
