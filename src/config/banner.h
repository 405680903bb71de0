#pragma once

#include "draw2d/canvas.h"

namespace config {

// The banner on top of the configuration dialog (the Windows program's bitmap 105).
inline constexpr int kBannerWidth = 421;
inline constexpr int kBannerHeight = 37;

// Draws the banner on `surface` at 0,0, BannerPixels(scale) in size: a deep blue sky, five lit
// blobs in the colours of the four schemes, and the product's name. `scale` is 1 for a
// 96-dot-per-inch screen (kBannerWidth x kBannerHeight pixels), 1.5 at 144, 2 at 192: the art
// is drawn at that size, sharp, not stretched. The art is part of the program, not of the
// resource archive. False when a step failed.
bool DrawBanner(canvas::Surface& surface, float scale = 1);

// The banner's size in whole pixels at `scale`.
struct BannerSize {
    int width, height;
};
BannerSize BannerPixels(float scale);

// The banner in a new bitmap of BannerPixels(scale), opaque; a failed bitmap when it could not
// be drawn.
canvas::Bitmap CreateBannerBitmap(float scale = 1);

}  // namespace config
