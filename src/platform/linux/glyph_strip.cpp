// The glyph strip over cairo's own text drawing: the characters' outlines are stroked, then
// filled, in an ARGB image that is read out with straight alpha.

#include "draw2d/glyph_strip.h"

#include <cairo.h>

#include <memory>

namespace draw2d {
namespace {

// Deleters for std::unique_ptr, so that each early return below also releases the cairo object.
struct SurfaceCloser {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextCloser {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

// Draws one cell per byte of `characters`, left to right in a single row. The output is cleared
// first and sized only after drawing succeeded, so it is empty whenever this returns false.
bool DrawGlyphStrip(std::string_view characters, const GlyphStripStyle& style,
                    std::vector<uint8_t>& rgba) {
    rgba.clear();
    const int count = static_cast<int>(characters.size());
    const int width = style.cellWidth * count;
    if (count == 0 || style.cellWidth <= 0 || style.cellHeight <= 0) {
        return false;
    }
    std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, style.cellHeight));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    std::unique_ptr<cairo_t, ContextCloser> cr(cairo_create(surface.get()));
    cairo_select_font_face(cr.get(), "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr.get(), style.fontPixels);
    cairo_set_line_width(cr.get(), style.outlineWidth);
    cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
    for (int i = 0; i < count; ++i) {
        const char glyph[2] = {characters[i], '\0'};
        cairo_text_extents_t extents;
        cairo_text_extents(cr.get(), glyph, &extents);
        // Centres the glyph's advance in its cell: with 20-pixel cells and an advance of 12, glyph
        // 2 starts at 40 + 4 = 44. cairo's y grows downwards, hence the baseline is subtracted
        // from the height.
        cairo_move_to(cr.get(), i * style.cellWidth + (style.cellWidth - extents.x_advance) / 2.0,
                      style.cellHeight - style.baselineAboveBottom);
        cairo_text_path(cr.get(), glyph);
        cairo_set_source_rgba(cr.get(), 0.0, 0.0, 0.0, 0.8);
        // The stroke keeps the path for the fill, which then covers the inner half of the outline;
        // the fill drops the path, so the next glyph starts with none.
        cairo_stroke_preserve(cr.get());
        cairo_set_source_rgb(cr.get(), 1.0, 1.0, 1.0);
        cairo_fill(cr.get());
    }
    cairo_surface_flush(surface.get());
    // A cairo context keeps its first error and ignores later drawing, so one check covers the
    // whole loop.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    // cairo keeps premultiplied B, G, R, A per pixel (in a 32-bit word, little-endian here).
    const unsigned char* from = cairo_image_surface_get_data(surface.get());
    // Rows may be padded, so the input advances by cairo's stride while the output is packed.
    const int fromPitch = cairo_image_surface_get_stride(surface.get());
    rgba.resize(static_cast<size_t>(width) * style.cellHeight * 4);
    for (int y = 0; y < style.cellHeight; ++y) {
        const unsigned char* in = from + y * fromPitch;
        uint8_t* out = rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            const unsigned alpha = in[3];
            for (int c = 0; c < 3; ++c) {
                // Undoes the premultiplication and turns B, G, R into R, G, B: a stored 64 at
                // alpha 128 becomes 64 * 255 / 128 = 127. Alpha 0 would divide by zero.
                out[2 - c] = alpha == 0 ? 0 : static_cast<uint8_t>(in[c] * 255u / alpha);
            }
            out[3] = static_cast<uint8_t>(alpha);
        }
    }
    return true;
}

}  // namespace draw2d
