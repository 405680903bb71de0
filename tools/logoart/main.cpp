// Draws the product logo: three merging glossy blobs and the "Qoravex" wordmark on a
// transparent background, 160 x 40 pixels.
// Usage: logoart <output.png>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>

namespace {

// Paints a small logo into an in-memory cairo image and saves it as a PNG at the path given as the
// only argument. The blobs go down first at the left, then the lettering is centred in the space
// to their right. Both steps share one cairo context and its pixel coordinates, with y growing
// downwards, so later shapes cover earlier ones.
constexpr int kWidth = 160;
constexpr int kHeight = 40;

// Centre and radius are in pixels; colour channels run from 0 to 1.
struct Blob {
    double x, y, r;
    double red, green, blue;
};

void DrawBlob(cairo_t* cr, const Blob& b) {
    // Body: a radial gradient from a light upper left to the blob's colour and a darker rim.
    cairo_pattern_t* body =
        cairo_pattern_create_radial(b.x - b.r * 0.35, b.y - b.r * 0.4, b.r * 0.1, b.x, b.y, b.r);
    // Clamped at full intensity: a red of 0.85 gives 1.30, which becomes 1.0.
    cairo_pattern_add_color_stop_rgba(body, 0.0, std::fmin(1.0, b.red + 0.45),
                                      std::fmin(1.0, b.green + 0.45), std::fmin(1.0, b.blue + 0.45),
                                      1.0);
    cairo_pattern_add_color_stop_rgba(body, 0.6, b.red, b.green, b.blue, 1.0);
    cairo_pattern_add_color_stop_rgba(body, 1.0, b.red * 0.45, b.green * 0.45, b.blue * 0.45, 1.0);
    cairo_arc(cr, b.x, b.y, b.r, 0, 2 * M_PI);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // Specular highlight.
    cairo_pattern_t* shine = cairo_pattern_create_radial(
        b.x - b.r * 0.38, b.y - b.r * 0.42, 0, b.x - b.r * 0.38, b.y - b.r * 0.42, b.r * 0.42);
    cairo_pattern_add_color_stop_rgba(shine, 0.0, 1, 1, 1, 0.95);
    cairo_pattern_add_color_stop_rgba(shine, 1.0, 1, 1, 1, 0.0);
    // The highlight fades out just inside the rim (offset about 0.57 r plus radius 0.42 r), so
    // refilling the whole disc leaves the rest of the body unchanged.
    cairo_arc(cr, b.x, b.y, b.r, 0, 2 * M_PI);
    cairo_set_source(cr, shine);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);
}

void DrawBlobMotif(cairo_t* cr) {
    // The necks between the blobs: a soft bridge so they read as flowing together.
    cairo_set_source_rgba(cr, 0.55, 0.25, 0.75, 1.0);
    // Drawn before the blobs so that their discs hide its ends.
    cairo_move_to(cr, 10, 22);
    cairo_curve_to(cr, 16, 17, 22, 17, 28, 14);
    cairo_curve_to(cr, 30, 22, 26, 28, 18, 30);
    cairo_close_path(cr);
    cairo_fill(cr);
    const Blob blobs[] = {
        {12.5, 24.5, 10.0, 0.85, 0.15, 0.12},
        {27.0, 14.5, 8.5, 0.15, 0.45, 0.95},
        {25.5, 30.0, 6.5, 0.95, 0.80, 0.15},
    };
    for (const Blob& b : blobs) {
        DrawBlob(cr, b);
    }
}

void DrawWordmark(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Bold 17px");
    // Overrides the 17px in the description string; the text is set at 21 pixels.
    pango_font_description_set_absolute_size(font, 21 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, "Qoravex", -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Centres the visible ink, not the logical box, between x = 44 and 158. With ink.width 100 and
    // ink.x 1, x is 50 and the ink covers 51 to 151.
    const double x = 44.0 + (kWidth - 46.0 - ink.width) / 2.0 - ink.x;
    const double y = (kHeight - ink.height) / 2.0 - ink.y;
    // A dark outline keeps the white letters readable over bright pictures and blobs.
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 3.0);
    cairo_set_source_rgba(cr, 0.05, 0.03, 0.10, 0.7);
    // Keeps the glyph path for the fill below, which covers the inner half of the stroke and
    // leaves about 1.5 pixels of outline.
    cairo_stroke_preserve(cr);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y + ink.y, 0, y + ink.y + ink.height);
    cairo_pattern_add_color_stop_rgb(fill, 0.0, 1.0, 1.0, 1.0);
    cairo_pattern_add_color_stop_rgb(fill, 1.0, 0.78, 0.82, 0.95);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    g_object_unref(layout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawBlobMotif(cr);
    DrawWordmark(cr);
    cairo_destroy(cr);
    // A failed surface creation also ends up here, because cairo hands back an error surface whose
    // status the write returns.
    const bool ok = cairo_surface_write_to_png(surface, argv[1]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
