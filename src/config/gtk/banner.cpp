/*
 * Draws the dialog's banner with cairo and Pango into a new image surface. The three drawing steps
 * share one context and paint over each other, so their order is background, blobs, title.
 * Positions are fixed pixels within the banner's size, and only the title's height is measured.
 */
#include "config/gtk/banner.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

namespace config {
namespace {

// Centre and radius in pixels, then the colour with each part from 0 to 1.
struct Blob {
    double x, y, radius;
    double r, g, b;
};

// Five soft blobs on the left, in the colours of the four schemes.
constexpr Blob kBlobs[] = {
    {22, 20, 15, 1.00, 0.62, 0.10}, {44, 14, 11, 0.95, 0.30, 0.18}, {62, 24, 12, 0.20, 0.70, 0.95},
    {84, 15, 10, 0.35, 0.85, 0.40}, {100, 23, 9, 0.85, 0.62, 0.35},
};

void DrawBackground(cairo_t* cr) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, kBannerWidth, kBannerHeight);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.02, 0.04, 0.16);
    cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.05, 0.12, 0.32);
    cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.10, 0.22, 0.48);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context holds its own reference to the pattern, so this one can go at once.
    cairo_pattern_destroy(sky);
}

void DrawBlobs(cairo_t* cr) {
    for (const Blob& blob : kBlobs) {
        // The inner circle sits up and to the left of the centre, which makes the blob look lit
        // from there: the first one, at 22,20 with radius 15, has its highlight at 17.5,15.5.
        cairo_pattern_t* glow = cairo_pattern_create_radial(
            blob.x - blob.radius * 0.3, blob.y - blob.radius * 0.3, 1, blob.x, blob.y, blob.radius);
        cairo_pattern_add_color_stop_rgba(glow, 0.0, 1, 1, 1, 0.95);
        cairo_pattern_add_color_stop_rgba(glow, 0.35, blob.r, blob.g, blob.b, 0.95);
        cairo_pattern_add_color_stop_rgba(glow, 1.0, blob.r * 0.4, blob.g * 0.4, blob.b * 0.4, 0.0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, blob.x, blob.y, blob.radius, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
}

void DrawTitle(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans, sans-serif");
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    // An absolute size is in pixels, not points, so the screen's font resolution cannot make the
    // title outgrow the banner.
    pango_font_description_set_absolute_size(font, 17 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_markup(
        layout, "Qoravex <span weight='normal' foreground='#9fd3ff'>Blobs Screen Saver</span>", -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    // Centred by the measured height: a layout 21 pixels high starts at 8.
    cairo_move_to(cr, 124, (kBannerHeight - height) / 2.0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace

cairo_surface_t* CreateBannerSurface() {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBannerWidth, kBannerHeight);
    cairo_t* cr = cairo_create(surface);
    DrawBackground(cr);
    DrawBlobs(cr);
    DrawTitle(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

}  // namespace config
