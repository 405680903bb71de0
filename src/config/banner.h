#pragma once

#include "draw2d/canvas.h"

namespace config {

// The banner on top of the configuration dialog (the Windows program's bitmap 105).
inline constexpr int kBannerWidth = 421;
inline constexpr int kBannerHeight = 37;

// Draws the banner on `surface` at 0,0, width x height pixels: a deep blue sky, five lit blobs
// in the colours of the four schemes, and the product's name. The art is drawn for that size,
// sharp, not stretched: the blobs and the name at the scale height / kBannerHeight (1 for a
// 96-dot-per-inch screen, 1.5 at 144, 2 at 192), the sky over the whole width. The art is part
// of the program, not of the resource archive. False when a step failed.
bool DrawBanner(canvas::Surface& surface, int width = kBannerWidth, int height = kBannerHeight);

// The banner in a new bitmap of width x height pixels, opaque; a failed bitmap when it could
// not be drawn or the size is not a sensible one (up to 16 times the art's own).
canvas::Bitmap CreateBannerBitmap(int width = kBannerWidth, int height = kBannerHeight);

}  // namespace config
