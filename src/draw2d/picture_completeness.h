#pragma once

// Whether picture bytes reach their format's end: a PNG its IEND chunk, a JPEG its
// end-of-image marker, a GIF its trailer, a BMP the end of its pixel rows. Decoders differ in
// what they make of a picture cut short (some fill the missing rows with grey and report
// success); a cut picture is refused everywhere. Bytes of any other format count as complete:
// their decoder decides. A JPEG must also hold every block of its scans (jpeg_scan_walk.h).

#include <cstddef>

namespace draw2d {

bool PictureLooksComplete(const void* data, size_t size);

// The size a PNG, JPEG, GIF, TIFF or BMP declares in its header, read before any decoder runs, so
// that a picture declaring more pixels than anyone may decode is refused before a decoder
// asks for the memory. False for other formats and for headers that cannot be read.
bool PictureDeclaredSize(const void* data, size_t size, unsigned& width, unsigned& height);

// Where a GIF's first image ends (behind its data's last sub-block), 0 for anything else: an
// animation shows as its first frame, and a decoder given the bytes up to here and a trailer
// decodes that frame alone (some keep every frame of the whole file decoded in memory).
size_t GifFirstImageEnd(const void* data, size_t size);

}  // namespace draw2d
