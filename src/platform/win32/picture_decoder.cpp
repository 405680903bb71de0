// Picture decoding over GDI+: the picture is decoded from a memory stream, checked against the
// pixel limit, drawn into a bitmap of the bounded size with high-quality bicubic filtering when
// it is larger, and read out as RGBA rows.

#include <windows.h>
// windows.h first: GDI+ needs its types.
#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "draw2d/area_scale.h"
#include "draw2d/jpeg_scan_walk.h"
#include "draw2d/picture_completeness.h"
#include "draw2d/picture_decoder.h"
#include "platform/regular_file.h"
#include "platform/win32/gdiplus_pixels.h"
#include "platform/win32/gdiplus_session.h"

namespace draw2d {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpBitmap;

namespace {

// Owns a GDI+ bitmap.
struct BitmapOwner {
    GpBitmap* bitmap = nullptr;
    ~BitmapOwner() {
        if (bitmap != nullptr)
            gp::GdipDisposeImage(bitmap);
    }
};

// `source` drawn into a new 32-bit bitmap of width x height, filtered, edges not faded.
GpBitmap* Scaled(GpBitmap* source, unsigned sourceWidth, unsigned sourceHeight, unsigned width,
                 unsigned height) {
    GpBitmap* target = nullptr;
    if (gp::GdipCreateBitmapFromScan0(static_cast<INT>(width), static_cast<INT>(height), 0,
                                      PixelFormat32bppARGB, nullptr, &target) != Gdiplus::Ok)
        return nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpImageAttributes* attributes = nullptr;
    bool ok = gp::GdipGetImageGraphicsContext(target, &graphics) == Gdiplus::Ok &&
              gp::GdipCreateImageAttributes(&attributes) == Gdiplus::Ok;
    if (ok) {
        // Samples beyond the edge mirror the picture, so the border is not blended with
        // transparent black.
        gp::GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
        gp::GdipSetCompositingMode(graphics, Gdiplus::CompositingModeSourceCopy);
        gp::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
        gp::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHalf);
        ok = gp::GdipDrawImageRectRectI(
                 graphics, source, 0, 0, static_cast<INT>(width), static_cast<INT>(height), 0, 0,
                 static_cast<INT>(sourceWidth), static_cast<INT>(sourceHeight), Gdiplus::UnitPixel,
                 attributes, nullptr, nullptr) == Gdiplus::Ok;
    }
    if (attributes != nullptr)
        gp::GdipDisposeImageAttributes(attributes);
    if (graphics != nullptr)
        gp::GdipDeleteGraphics(graphics);
    if (!ok) {
        gp::GdipDisposeImage(target);
        return nullptr;
    }
    return target;
}

// GDI+ decodes every pixel of a JPEG whatever the size wanted. A JPEG too large for that is
// decoded by our own block reader at the scale the JPEG decoder on Linux takes (1/2, 1/4 or
// 1/8: the smallest that still covers the size wanted), within the same bound on the pixels
// decoded, in memory that follows the blocks and the pixels at that scale. The denominator, or
// 0 when the picture is not such a JPEG or even its reduced scale is too large.
unsigned ReducedDenominator(const void* data, size_t size, unsigned width, unsigned height,
                            unsigned maxWidth, unsigned maxHeight) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (size < 3 || p[0] != 0xFF || p[1] != 0xD8 ||
        DecodeSizeAcceptable(false, width, height, 0, 0))
        return 0;
    unsigned fitWidth = 0, fitHeight = 0;
    FitWithin(width, height, maxWidth, maxHeight, fitWidth, fitHeight);
    const unsigned denominator = JpegScaleDenominator(width, height, fitWidth, fitHeight);
    return denominator > 1 && DecodeSizeAcceptable(true, width, height, fitWidth, fitHeight)
               ? denominator
               : 0;
}

// `pixels` (RGBA rows of width x height) as the picture of `pictureWidth` x `pictureHeight`,
// scaled to fit maxWidth x maxHeight.
bool FromReduced(std::vector<uint8_t>& pixels, unsigned width, unsigned height,
                 unsigned pictureWidth, unsigned pictureHeight, unsigned maxWidth,
                 unsigned maxHeight, DecodedPicture& out) {
    unsigned fitWidth = 0, fitHeight = 0;
    FitWithin(pictureWidth, pictureHeight, maxWidth, maxHeight, fitWidth, fitHeight);
    fitWidth = std::min(fitWidth, width);
    fitHeight = std::min(fitHeight, height);
    if (fitWidth != width || fitHeight != height) {
        // Scaled by area, as gdk-pixbuf reduces on Linux, a row at a time: GDI+ (Wine's at
        // least) would copy the whole reduced picture and the result once more while it scales.
        std::vector<uint8_t> scaled;
        const bool ok = ScaleDownByArea(pixels, width, height, fitWidth, fitHeight, scaled);
        pixels = std::vector<uint8_t>();
        if (!ok)
            return false;
        out.pixels = std::move(scaled);
    } else {
        out.pixels = std::move(pixels);
    }
    out.width = fitWidth;
    out.height = fitHeight;
    out.pictureWidth = pictureWidth;
    out.pictureHeight = pictureHeight;
    return true;
}

}  // namespace

bool DecodePicture(const void* data, size_t size, unsigned maxWidth, unsigned maxHeight,
                   DecodedPicture& out) {
    out = DecodedPicture();
    if (data == nullptr || size == 0 || size > UINT32_MAX || !PictureLooksComplete(data, size) ||
        !platform::win32::GdiplusSession::Start())
        return false;
    // Refused before GDI+ asks for the memory (and before Wine's decoders, which overrun their
    // buffers on such sizes, ever see it).
    unsigned declaredWidth = 0, declaredHeight = 0;
    if (PictureDeclaredSize(data, size, declaredWidth, declaredHeight) &&
        uint64_t{declaredWidth} * declaredHeight > kMaxDecodedPixels) {
        const unsigned denominator =
            ReducedDenominator(data, size, declaredWidth, declaredHeight, maxWidth, maxHeight);
        if (denominator == 0)
            return false;
        unsigned width = 0, height = 0;
        std::vector<uint8_t> pixels;
        if (!DecodeJpegReduced(static_cast<const uint8_t*>(data), size, denominator, width, height,
                               pixels) ||
            !FromReduced(pixels, width, height, declaredWidth, declaredHeight, maxWidth, maxHeight,
                         out)) {
            out = DecodedPicture();
            return false;
        }
        return true;
    }
    // An animated GIF shows as its first frame: GDI+ gets that frame alone, since Wine's GIF
    // decoder keeps every frame of the file decoded (40 frames of 4000 x 4000 took 811 MB).
    std::string firstFrame;
    const size_t firstImageEnd = GifFirstImageEnd(data, size);
    if (firstImageEnd != 0 && firstImageEnd + 1 < size) {
        try {
            firstFrame.assign(static_cast<const char*>(data), firstImageEnd);
            firstFrame.push_back('\x3B');  // the trailer
        } catch (const std::bad_alloc&) {
            return false;
        }
        data = firstFrame.data();
        size = firstFrame.size();
    }
    IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size));
    if (stream == nullptr)
        return false;
    BitmapOwner decoded;
    const bool created = gp::GdipCreateBitmapFromStream(stream, &decoded.bitmap) == Gdiplus::Ok;
    stream->Release();  // the bitmap keeps its own reference while it needs one
    if (!created)
        return false;
    UINT width = 0, height = 0;
    gp::GdipGetImageWidth(decoded.bitmap, &width);
    gp::GdipGetImageHeight(decoded.bitmap, &height);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX ||
        uint64_t{width} * height > kMaxDecodedPixels)
        return false;
    unsigned fitWidth = 0, fitHeight = 0;
    FitWithin(width, height, maxWidth, maxHeight, fitWidth, fitHeight);
    BitmapOwner scaled;
    if (fitWidth != width || fitHeight != height) {
        scaled.bitmap = Scaled(decoded.bitmap, width, height, fitWidth, fitHeight);
        if (scaled.bitmap == nullptr)
            return false;
    }
    if (!platform::win32::ReadRgbaPixels(scaled.bitmap ? scaled.bitmap : decoded.bitmap, fitWidth,
                                         fitHeight, out.pixels))
        return false;
    out.width = fitWidth;
    out.height = fitHeight;
    out.pictureWidth = width;
    out.pictureHeight = height;
    return true;
}

bool DecodePictureFile(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                       DecodedPicture& out) {
    bool tooCostly = false;
    return DecodePictureFileWithinCost(path, maxWidth, maxHeight, UINT64_MAX, out, tooCostly);
}

bool DecodePictureFileWithinCost(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                                 uint64_t costBudget, DecodedPicture& out, bool& tooCostly) {
    out = DecodedPicture();
    tooCostly = false;
    std::string bytes;
    if (platform::ReadRegularFile(path, kMaxPictureFileBytes, &bytes) !=
        platform::FileReadResult::Ok)
        return false;
    // GDI+ decodes every pixel whatever the size wanted (a JPEG too, it has no reduced-scale
    // decoding), so the cost is the picture's whole size, judged from its header first; a JPEG
    // decoded at a reduced scale costs what it does on Linux.
    unsigned width = 0, height = 0;
    if (PictureDeclaredSize(bytes.data(), bytes.size(), width, height)) {
        unsigned fitWidth = 0, fitHeight = 0;
        FitWithin(width, height, maxWidth, maxHeight, fitWidth, fitHeight);
        const bool reduced =
            ReducedDenominator(bytes.data(), bytes.size(), width, height, maxWidth, maxHeight) != 0;
        if (DecodeCost(reduced, width, height, fitWidth, fitHeight) > costBudget) {
            tooCostly = true;
            out.pictureWidth = width;
            out.pictureHeight = height;
            return false;
        }
    }
    return DecodePicture(bytes.data(), bytes.size(), maxWidth, maxHeight, out);
}

}  // namespace draw2d
