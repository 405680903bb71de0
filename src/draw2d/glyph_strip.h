#pragma once

// A strip of character cells, for text drawn from a texture a character at a time (the
// frames-per-second text): each character white with a dark outline, readable over any
// colour, in a bold monospace face. Implemented per platform (cairo on Linux, GDI+ on Windows).

#include <cstdint>
#include <string_view>
#include <vector>

namespace draw2d {

struct GlyphStripStyle {
    int cellWidth = 0, cellHeight = 0;  // pixels
    double fontPixels = 0;              // the face's size in pixels
    double baselineAboveBottom = 0;     // the baseline's height over a cell's bottom edge
    double outlineWidth = 0;            // the outline's stroke width in pixels
};

// Draws each character of `characters` (ASCII) centred across its own cell, side by side.
// `rgba` receives cellWidth * characters.size() x cellHeight pixels, rows top to bottom: red,
// green, blue, alpha (not premultiplied). False (and `rgba` empty) when it cannot be drawn.
bool DrawGlyphStrip(std::string_view characters, const GlyphStripStyle& style,
                    std::vector<uint8_t>& rgba);

}  // namespace draw2d
