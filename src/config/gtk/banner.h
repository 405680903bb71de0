#pragma once

typedef struct _cairo_surface cairo_surface_t;

namespace config {

// The banner on top of the configuration dialog.
inline constexpr int kBannerWidth = 421;
inline constexpr int kBannerHeight = 37;

// Draws the banner into a new 24-bit image surface of kBannerWidth x kBannerHeight; the
// caller destroys it. The art is part of the program, not of the resource archive.
cairo_surface_t* CreateBannerSurface();

}  // namespace config
