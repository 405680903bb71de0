#pragma once

// JPEG decoding with libjpeg itself rather than through gdk-pixbuf, which hides the decoder's
// warnings: a file whose coded data ends early (cut short, with or without an end marker
// appended) decodes with grey rows and no error. Here any such warning refuses the picture.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <functional>

namespace draw2d {

// Hands out the next bytes of the file: false on a read error, a length of 0 at the end.
using ByteSource = std::function<bool(const unsigned char** chunk, size_t* length)>;

// Told the picture's own size; returns false to refuse it, else sets the size wanted (at most
// the picture's own).
using SizeChoice =
    std::function<bool(unsigned width, unsigned height, unsigned* wantWidth, unsigned* wantHeight)>;

// True when `data` starts like a JPEG file (its start-of-image marker).
bool LooksLikeJpeg(const unsigned char* data, size_t length);

// Decodes the JPEG that `source` delivers at the wanted size (directly at 1/2, 1/4 or 1/8 scale
// where that still covers it (JpegScaleDenominator), then scaled). Null when the file is damaged,
// cut short, ends before its end marker, draws any warning from the decoder, or is refused by
// `choose`.
GdkPixbuf* DecodeJpeg(const ByteSource& source, const SizeChoice& choose);

}  // namespace draw2d
