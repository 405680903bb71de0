#pragma once

// Whether picture bytes reach their format's end: a PNG its IEND chunk, a JPEG its
// end-of-image marker, a GIF its trailer, a BMP the end of its pixel rows. Decoders differ in
// what they make of a picture cut short (some fill the missing rows with grey and report
// success); a cut picture is refused everywhere. Bytes of any other format count as complete:
// their decoder decides.

#include <cstddef>

namespace draw2d {

bool PictureLooksComplete(const void* data, size_t size);

}  // namespace draw2d
