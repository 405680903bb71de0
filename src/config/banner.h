#pragma once

#include "draw2d/canvas.h"

namespace config {

// The banner on top of the configuration dialog (the Windows program's bitmap 105).
inline constexpr int kBannerWidth = 421;
inline constexpr int kBannerHeight = 37;

// Draws the banner on `surface` at 0,0, kBannerWidth x kBannerHeight pixels: a deep blue sky,
// five lit blobs in the colours of the four schemes, and the product's name. The art is part
// of the program, not of the resource archive. False when a step failed.
bool DrawBanner(canvas::Surface& surface);

// The banner in a new bitmap of kBannerWidth x kBannerHeight, opaque; a failed bitmap when it
// could not be drawn.
canvas::Bitmap CreateBannerBitmap();

}  // namespace config
