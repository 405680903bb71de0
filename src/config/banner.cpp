/*
 * Paints a small banner in layers, back to front: a diagonal sky gradient, lit blobs on the left,
 * then two pieces of text to their right. One scale, taken from the requested height, multiplies
 * every fixed measure of the blobs and the text, while the sky takes the full width. The bitmap
 * function checks the size, makes the target and runs the same drawing on it, so a caller gets
 * either a finished picture or an empty bitmap.
 */
#include "config/banner.h"

namespace config {
namespace {

// Centre and radius in pixels of the art at scale 1; the first blob spans y 5 to 35 of the 37
// rows.
struct Blob {
    float x, y, radius;
    canvas::Argb colour;
};

// Five soft blobs on the left, in the colours of the four schemes.
constexpr Blob kBlobs[] = {
    {22, 20, 15, 0xFFFF9E1A}, {44, 14, 11, 0xFFF24D2E}, {62, 24, 12, 0xFF33B3F2},
    {84, 15, 10, 0xFF59D966}, {100, 23, 9, 0xFFD99E59},
};

constexpr canvas::Argb kSkyTop = 0xFF050A29;
constexpr canvas::Argb kSkyBottom = 0xFF1A387A;
constexpr canvas::Argb kTitle = 0xFFFFFFFF;
constexpr canvas::Argb kSubtitle = 0xFF9FD3FF;
// Leaves a gap after the last blob, whose right edge is at 100 + 9 = 109.
constexpr float kTitleLeft = 124;
constexpr float kTitlePoints = 12.75f;  // 17 pixels at 96 dots per inch
constexpr const char* kTitleFamily = "Tahoma";

// A gradient with the same colour at both ends is flat, so its unit rectangle does not matter.
canvas::Brush Solid(canvas::Argb colour) {
    return canvas::Brush::LinearGradient({0, 0, 1, 1}, colour, colour,
                                         canvas::LinearGradientMode::Horizontal);
}

bool DrawBlobs(canvas::Surface& surface, float scale) {
    bool drawn = true;
    for (const Blob& unscaled : kBlobs) {
        const Blob blob{unscaled.x * scale, unscaled.y * scale, unscaled.radius * scale,
                        unscaled.colour};
        // Lit from the top left: white at the highlight, the colour, then fading at the rim.
        const float fx = blob.x - blob.radius * 0.3f;
        const float fy = blob.y - blob.radius * 0.3f;
        // The mask clears only the alpha, so the rim turns transparent while keeping its hue.
        const canvas::Brush glow = canvas::Brush::RadialGradient(
            blob.x, blob.y, blob.radius, fx, fy, blob.colour, blob.colour & 0x00FFFFFF);
        const canvas::Brush highlight = canvas::Brush::RadialGradient(
            fx, fy, blob.radius * 0.45f, fx, fy, 0xF2FFFFFF, 0x00FFFFFF);
        const canvas::RectF bounds{blob.x - blob.radius, blob.y - blob.radius, 2 * blob.radius,
                                   2 * blob.radius};
        // The highlight stays inside the blob: its centre lies about 0.42 radii away and it
        // reaches 0.45 further, 0.87 in all.
        const float r = blob.radius * 0.45f;
        // `drawn` comes last so that a failed blob does not stop the later ones, yet the failure
        // is kept.
        drawn =
            surface.FillEllipse(glow, bounds) == canvas::Result::Ok &&
            surface.FillEllipse(highlight, {fx - r, fy - r, 2 * r, 2 * r}) == canvas::Result::Ok &&
            drawn;
    }
    return drawn;
}

// "Qoravex" in bold white, then "Blobs Screen Saver" in light blue, centred vertically.
bool DrawTitle(canvas::Surface& surface, float scale, float wide) {
    const canvas::Font bold(kTitleFamily, kTitlePoints * scale, canvas::FontStyle::Bold);
    const canvas::Font regular(kTitleFamily, kTitlePoints * scale);
    canvas::StringFormat format;
    format.SetLineAlign(canvas::StringAlignment::Center);
    const std::string_view name = "Qoravex ";
    float width = 0, height = 0;
    if (surface.MeasureString(name, bold, &width, &height) != canvas::Result::Ok) {
        return false;
    }
    // The second text starts where the measured first one ends, so both must use the same scaled
    // fonts.
    const float left = kTitleLeft * scale;
    const float free = wide - left;
    const float tall = kBannerHeight * scale;
    return surface.DrawString(name, bold, {left, 0, free, tall}, format, Solid(kTitle)) ==
               canvas::Result::Ok &&
           surface.DrawString("Blobs Screen Saver", regular, {left + width, 0, free - width, tall},
                              format, Solid(kSubtitle)) == canvas::Result::Ok;
}

}  // namespace

bool DrawBanner(canvas::Surface& surface, int width, int height) {
    // The cast keeps the fraction: a height of 55 gives about 1.49, not 1.
    const float scale = static_cast<float>(height) / kBannerHeight;
    const canvas::RectF whole{0, 0, static_cast<float>(width), static_cast<float>(height)};
    const canvas::Brush sky = canvas::Brush::LinearGradient(
        whole, kSkyTop, kSkyBottom, canvas::LinearGradientMode::ForwardDiagonal);
    // Each result is stored first, so a failed layer does not skip the next; only the flush
    // depends on all three.
    const bool background = surface.FillRectangle(sky, whole) == canvas::Result::Ok;
    const bool blobs = DrawBlobs(surface, scale);
    const bool title = DrawTitle(surface, scale, static_cast<float>(width));
    return background && blobs && title && surface.Flush() == canvas::Result::Ok;
}

canvas::Bitmap CreateBannerBitmap(int width, int height) {
    constexpr int kMostScale = 16;
    // Checked before anything is allocated; the largest size accepted is 6736 x 592.
    if (width <= 0 || height <= 0 || width > kBannerWidth * kMostScale ||
        height > kBannerHeight * kMostScale) {
        return canvas::Bitmap();
    }
    canvas::Bitmap bitmap = canvas::Bitmap::Create(width, height);
    if (!bitmap.IsOk()) {
        return bitmap;
    }
    canvas::Surface surface = canvas::Surface::ForBitmap(bitmap);
    if (!DrawBanner(surface, width, height)) {
        return canvas::Bitmap();
    }
    return bitmap;
}

}  // namespace config
