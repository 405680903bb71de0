#include <algorithm>

#include "draw2d/picture_decoder.h"

namespace draw2d {
namespace {

// The pixels the decoder produces for a picture wanted at no more than the given size.
uint64_t DecodedPixels(bool jpeg, unsigned width, unsigned height, unsigned wantWidth,
                       unsigned wantHeight) {
    uint64_t decodedWidth = width, decodedHeight = height;
    if (jpeg) {
        // The JPEG reader decodes at 1/2, 1/4 or 1/8 scale, the smallest that still covers the
        // wanted size; the rest of the way is scaled afterwards.
        const unsigned denominator = JpegScaleDenominator(width, height, wantWidth, wantHeight);
        decodedWidth = (width + denominator - 1) / denominator;
        decodedHeight = (height + denominator - 1) / denominator;
    }
    return decodedWidth * decodedHeight;
}

}  // namespace

unsigned JpegScaleDenominator(unsigned width, unsigned height, unsigned wantWidth,
                              unsigned wantHeight) {
    unsigned denominator = 1;
    while (denominator < 8 && width / (denominator * 2) >= wantWidth &&
           height / (denominator * 2) >= wantHeight) {
        denominator *= 2;
    }
    return denominator;
}

bool DecodeSizeAcceptable(bool jpeg, unsigned width, unsigned height, unsigned wantWidth,
                          unsigned wantHeight) {
    return DecodedPixels(jpeg, width, height, wantWidth, wantHeight) <= kMaxDecodedPixels;
}

uint64_t DecodeCost(bool jpeg, unsigned width, unsigned height, unsigned wantWidth,
                    unsigned wantHeight) {
    const uint64_t decoded = DecodedPixels(jpeg, width, height, wantWidth, wantHeight);
    // A JPEG reads every coefficient of every 8 x 8 block whatever the scale it decodes at:
    // about as much work per block as producing 16 pixels.
    return jpeg ? decoded + uint64_t{width} * height / 4 : decoded;
}

uint64_t DecodeBudget(unsigned shownWidth, unsigned shownHeight) {
    return std::max(kMinDecodeBudget,
                    kDecodeBudgetPerShownPixel * uint64_t{shownWidth} * shownHeight);
}

}  // namespace draw2d
