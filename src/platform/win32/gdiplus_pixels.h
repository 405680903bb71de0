#pragma once

// Pixels out of a GDI+ bitmap, for the decoders and the glyph strip.

#include <windows.h>
// windows.h first: GDI+ needs its types.
#include <gdiplus.h>

#include <cstdint>
#include <vector>

namespace platform::win32 {

// The top-left width x height pixels of `bitmap` as RGBA rows, top to bottom, straight alpha.
// False (and `out` empty) when the bitmap cannot be read or memory runs out.
bool ReadRgbaPixels(Gdiplus::GpBitmap* bitmap, unsigned width, unsigned height,
                    std::vector<uint8_t>& out);

}  // namespace platform::win32
