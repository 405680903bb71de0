// The checks that run on a picture's bytes before any decoder sees them, on bytes of any
// kind: whether the picture reaches its format's end, the size its header declares, and the
// decoding bounds taken from that size. None reads outside the bytes, and the bounds agree
// with each other whatever the sizes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draw2d/gif_block_walk.h"
#include "draw2d/jpeg_scan_walk.h"
#include "draw2d/picture_completeness.h"
#include "draw2d/picture_decoder.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

uint32_t Little32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every prefix length the loader can meet: the whole file and the file cut anywhere.
    draw2d::PictureLooksComplete(data, size);
    draw2d::PictureLooksComplete(data, size / 2);

    // The size is what the header says (a header may say 0); the decoder judges it.
    unsigned width = 0, height = 0;
    const bool declared = draw2d::PictureDeclaredSize(data, size, width, height);

    // A GIF's first image ends inside the bytes, behind its header.
    Check(draw2d::GifFirstImageEnd(data, size) <= size);

    // The reduced-scale JPEG decoder at 1/2, 1/4 and 1/8: rows of the picture at that scale,
    // or nothing. Its memory follows the declared blocks and the pixels at that scale, so only
    // pictures of at most a million blocks are decoded here at 1/8, and of 64 Ki at 1/2 and 1/4
    // (a run's memory stays far below the fuzzer's limit); bytes whose header gives no size
    // are not decoded (the walk bounds what it decodes only by the pixels any picture may take).
    const uint64_t blocks = uint64_t{width / 8 + 1} * (height / 8 + 1);
    for (const unsigned denominator : {2u, 4u, 8u}) {
        if (!declared || blocks > (denominator == 8 ? (1u << 20) : (1u << 16)))
            continue;
        unsigned reducedWidth = 0, reducedHeight = 0;
        std::vector<uint8_t> rgba;
        if (draw2d::DecodeJpegReduced(data, size, denominator, reducedWidth, reducedHeight, rgba))
            Check(rgba.size() == size_t{reducedWidth} * reducedHeight * 4);
        else
            Check(rgba.empty());
    }

    // A GIF walked in two pieces, as a file is read, comes to what it does whole.
    {
        draw2d::GifBlockWalk whole, pieces;
        whole.Feed(data, size);
        pieces.Feed(data, size / 3);
        pieces.Feed(data + size / 3, size - size / 3);
        Check(whole.Ended() == pieces.Ended() && whole.Failed() == pieces.Failed() &&
              whole.FirstImageEnd() == pieces.FirstImageEnd());
    }

    // The wanted size: from the last eight bytes when there are enough, else the screen's.
    unsigned wantWidth = 1920, wantHeight = 1080;
    if (size >= 8) {
        wantWidth = Little32(data + size - 8) & 0xFFFF;
        wantHeight = Little32(data + size - 4) & 0xFFFF;
    }
    for (const bool jpeg : {false, true}) {
        const unsigned denominator =
            draw2d::JpegScaleDenominator(width, height, wantWidth, wantHeight);
        Check(denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8);
        const uint64_t cost = draw2d::DecodeCost(jpeg, width, height, wantWidth, wantHeight);
        // A picture too large to decode always costs more than the bound of what is decoded.
        if (!draw2d::DecodeSizeAcceptable(jpeg, width, height, wantWidth, wantHeight))
            Check(cost > draw2d::kMaxDecodedPixels);
    }
    Check(draw2d::DecodeBudget(wantWidth, wantHeight) >= draw2d::kMinDecodeBudget);

    unsigned fitWidth = 0, fitHeight = 0;
    draw2d::FitWithin(width, height, wantWidth, wantHeight, fitWidth, fitHeight);
    Check(fitWidth <= width && fitHeight <= height);
    Check((width == 0) == (fitWidth == 0) && (height == 0) == (fitHeight == 0));
    if (wantWidth != 0)
        Check(fitWidth <= std::max(wantWidth, 1u));
    if (wantHeight != 0)
        Check(fitHeight <= std::max(wantHeight, 1u));
    return 0;
}
