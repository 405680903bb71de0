#pragma once

// Decoding pictures (PNG, JPEG, BMP, GIF, TIFF) into 8-bit RGBA pixels, optionally bounded by
// a target size, as the user's pictures are loaded: a photo far larger than the screen is
// scaled down while it is decoded (or right after, where the decoder cannot), keeping its
// proportions. Implemented per platform (gdk-pixbuf on Linux, GDI+ on Windows).
//
// A file or buffer that is cut short is refused, and so is a picture whose decoding would take
// more than kMaxDecodedPixels pixels (a header may declare any size).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace draw2d {

inline constexpr uint64_t kMaxDecodedPixels = uint64_t{64} << 20;
// Whether a picture of `width` x `height`, wanted at no more than `wantWidth` x `wantHeight`,
// decodes within kMaxDecodedPixels (`jpeg`: the decoder can reduce the scale by up to 8).
bool DecodeSizeAcceptable(bool jpeg, unsigned width, unsigned height, unsigned wantWidth,
                          unsigned wantHeight);

// The largest 1/n scale (n = 1, 2, 4, 8) at which a JPEG of `width` x `height` still covers
// `wantWidth` x `wantHeight`: the scale a JPEG decoder decodes at directly.
unsigned JpegScaleDenominator(unsigned width, unsigned height, unsigned wantWidth,
                              unsigned wantHeight);

// The work of decoding a picture of `width` x `height` wanted at no more than `wantWidth` x
// `wantHeight`, in pixel-equivalents: the pixels decoded, and for a JPEG also the 8 x 8 blocks
// read, which cost as much at any scale. A header may claim any size of a file of a few
// bytes, and a JPEG of 65000 x 65000 at 1/8 scale takes many seconds.
uint64_t DecodeCost(bool jpeg, unsigned width, unsigned height, unsigned wantWidth,
                    unsigned wantHeight);

// The decoding work a picture shown at `shownWidth` x `shownHeight` may take: a multiple of the
// pixels shown, and never less than a floor that any everyday photo or screenshot fits in
// (about a third of a second of decoding).
inline constexpr uint64_t kDecodeBudgetPerShownPixel = 32;
inline constexpr uint64_t kMinDecodeBudget = uint64_t{32} << 20;
uint64_t DecodeBudget(unsigned shownWidth, unsigned shownHeight);

// A picture file larger than this is not read.
inline constexpr size_t kMaxPictureFileBytes = size_t{256} << 20;

struct DecodedPicture {
    unsigned width = 0, height = 0;                // size of `pixels`
    unsigned pictureWidth = 0, pictureHeight = 0;  // the picture's own size
    // Rows top to bottom, width * 4 bytes each: red, green, blue, alpha (not premultiplied).
    std::vector<uint8_t> pixels;
};

// The size a picture of width x height takes when bounded by maxWidth x maxHeight (0: no bound
// in that direction): proportions kept, never larger than the picture, at least 1 x 1.
inline void FitWithin(unsigned width, unsigned height, unsigned maxWidth, unsigned maxHeight,
                      unsigned& fitWidth, unsigned& fitHeight) {
    double scale = 1.0;
    if (maxWidth != 0 && width > maxWidth)
        scale = static_cast<double>(maxWidth) / width;
    if (maxHeight != 0 && height * scale > maxHeight)
        scale = static_cast<double>(maxHeight) / height;
    fitWidth = width == 0 ? 0 : static_cast<unsigned>(width * scale + 0.5);
    fitHeight = height == 0 ? 0 : static_cast<unsigned>(height * scale + 0.5);
    if (width != 0 && fitWidth == 0)
        fitWidth = 1;
    if (height != 0 && fitHeight == 0)
        fitHeight = 1;
}

// Decodes `size` bytes at `data`. False (and `out` empty) for anything that is not a complete
// picture of a known format within the limits, or when memory runs out.
bool DecodePicture(const void* data, size_t size, unsigned maxWidth, unsigned maxHeight,
                   DecodedPicture& out);

// The same for a file (a regular file of at most kMaxPictureFileBytes; the path is UTF-8).
bool DecodePictureFile(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                       DecodedPicture& out);

// As DecodePictureFile, and refused before it is decoded when decoding would cost more than
// `costBudget` (DecodeCost at the bounded size); then `tooCostly` is set and `out` holds only
// the picture's own size (pictureWidth, pictureHeight).
bool DecodePictureFileWithinCost(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                                 uint64_t costBudget, DecodedPicture& out, bool& tooCostly);

}  // namespace draw2d
