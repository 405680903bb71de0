#pragma once

// Scaling RGBA pixels down by area: each pixel of the result is the mean of the part of the
// picture it covers, fractions of pixels at its edges weighed by how much of them it covers
// (as gdk-pixbuf's filter reduces on Linux). It works through the picture a row at a time, so
// it needs the result and two rows beside the picture it is given.

#include <cstdint>
#include <vector>

namespace draw2d {

// `pixels` (RGBA rows of width x height) scaled to toWidth x toHeight, each at most the
// picture's own and at least 1, into `out`. False (`out` empty) for sizes outside that, or
// when memory runs out.
bool ScaleDownByArea(const std::vector<uint8_t>& pixels, unsigned width, unsigned height,
                     unsigned toWidth, unsigned toHeight, std::vector<uint8_t>& out);

}  // namespace draw2d
