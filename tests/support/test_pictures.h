#pragma once

// Pictures for tests on every platform: pixels made in memory or drawn on a draw2d bitmap, and
// encoded as PNG or baseline JPEG files by small encoders of our own, so that no test needs a
// platform's picture library (cairo, gdk-pixbuf, GDI+) to make its input.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "draw2d/canvas.h"

namespace test_support {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Straight (not premultiplied) RGBA pixels, rows top to bottom.
struct Picture {
    unsigned width = 0, height = 0;
    std::vector<Rgba8> pixels;

    Rgba8& At(unsigned x, unsigned y) { return pixels[size_t{y} * width + x]; }
    const Rgba8& At(unsigned x, unsigned y) const { return pixels[size_t{y} * width + x]; }
};

// A picture of `width` x `height` whose pixel (x, y) is `colour(x, y)`.
Picture MakePicture(unsigned width, unsigned height,
                    const std::function<Rgba8(unsigned x, unsigned y)>& colour);
Picture SolidPicture(unsigned width, unsigned height, Rgba8 colour);

// The pixels of a draw2d bitmap (what a test drew on it); empty for a failed bitmap.
Picture PictureOf(const canvas::Bitmap& bitmap);

// An 8-bit RGBA PNG (a colour type 2 RGB one when `withAlpha` is false).
std::vector<uint8_t> EncodePng(const Picture& picture, bool withAlpha = true);

// A baseline JFIF JPEG without chroma subsampling at `quality` (1 to 100, as libjpeg's);
// alpha is dropped.
std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality = 90);

// A JPEG of one colour, made without the pixels in memory: for pictures of any size.
std::vector<uint8_t> SolidJpeg(unsigned width, unsigned height, Rgba8 colour, int quality = 90);

// A GIF of `frames`, each `width` x `height` and giving the colour index (0 to 3) of each pixel
// into the four-colour table red, green, blue, white; LZW-coded as encoders do, so that a frame
// of one colour takes a few kilobytes at any size.
using GifFrame = std::function<uint8_t(unsigned x, unsigned y)>;
std::vector<uint8_t> EncodeGif(unsigned width, unsigned height,
                               const std::vector<GifFrame>& frames);

// Writes `bytes` to `path`, replacing what was there; false when it could not.
bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace test_support
