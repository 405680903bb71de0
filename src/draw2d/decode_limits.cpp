#include "draw2d/picture_decoder.h"

namespace draw2d {

bool DecodeSizeAcceptable(bool jpeg, unsigned width, unsigned height, unsigned wantWidth,
                          unsigned wantHeight) {
    uint64_t decodedWidth = width, decodedHeight = height;
    if (jpeg) {
        // The JPEG reader decodes at 1/2, 1/4 or 1/8 scale, the smallest that still covers the
        // wanted size; the rest of the way is scaled afterwards.
        unsigned denominator = 1;
        while (denominator < 8 && width / (denominator * 2) >= wantWidth &&
               height / (denominator * 2) >= wantHeight) {
            denominator *= 2;
        }
        decodedWidth = (width + denominator - 1) / denominator;
        decodedHeight = (height + denominator - 1) / denominator;
    }
    return decodedWidth * decodedHeight <= kMaxDecodedPixels;
}

}  // namespace draw2d
