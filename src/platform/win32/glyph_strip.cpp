// The glyph strip over GDI+: each character becomes a path, stroked with a dark round-joined
// pen, then filled white, in a 32-bit ARGB bitmap that is read out with straight alpha.

#include "draw2d/glyph_strip.h"

#include <windows.h>
// windows.h first: GDI+ needs its types.
#include <gdiplus.h>

#include "platform/win32/font_fallback.h"
#include "platform/win32/gdiplus_session.h"

namespace draw2d {

namespace gp = Gdiplus::DllExports;

namespace {

// The GDI+ objects of one strip, released in reverse order of making.
struct StripObjects {
    Gdiplus::GpBitmap* bitmap = nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpFontFamily* family = nullptr;
    Gdiplus::GpStringFormat* format = nullptr;
    Gdiplus::GpPen* pen = nullptr;
    Gdiplus::GpSolidFill* fill = nullptr;
    ~StripObjects() {
        if (fill != nullptr)
            gp::GdipDeleteBrush(fill);
        if (pen != nullptr)
            gp::GdipDeletePen(pen);
        if (format != nullptr)
            gp::GdipDeleteStringFormat(format);
        if (family != nullptr)
            gp::GdipDeleteFontFamily(family);
        if (graphics != nullptr)
            gp::GdipDeleteGraphics(graphics);
        if (bitmap != nullptr)
            gp::GdipDisposeImage(bitmap);
    }
};

struct PathOwner {
    Gdiplus::GpPath* path = nullptr;
    ~PathOwner() {
        if (path != nullptr)
            gp::GdipDeletePath(path);
    }
};

// Adds `glyph` to a new path in the bold face, its baseline at `baselineY`, centred across the
// cell that starts at `cellX`.
bool GlyphPath(StripObjects& objects, wchar_t glyph, const GlyphStripStyle& style,
               float ascentPixels, float cellX, PathOwner& path) {
    if (gp::GdipCreatePath(Gdiplus::FillModeWinding, &path.path) != Gdiplus::Ok)
        return false;
    const Gdiplus::RectF layout(0, 0, 0, 0);  // no box: the text starts at the origin
    if (gp::GdipAddPathString(path.path, &glyph, 1, objects.family, Gdiplus::FontStyleBold,
                              static_cast<float>(style.fontPixels), &layout,
                              objects.format) != Gdiplus::Ok)
        return false;
    Gdiplus::RectF bounds{};
    gp::GdipGetPathWorldBounds(path.path, &bounds, nullptr, nullptr);
    // The ink's middle on the cell's middle; the line's top sits one ascent above the baseline.
    const float dx = cellX + (style.cellWidth - bounds.Width) / 2.0f - bounds.X;
    const float dy =
        static_cast<float>(style.cellHeight - style.baselineAboveBottom) - ascentPixels;
    Gdiplus::GpMatrix* move = nullptr;
    if (gp::GdipCreateMatrix2(1, 0, 0, 1, dx, dy, &move) != Gdiplus::Ok)
        return false;
    const bool moved = gp::GdipTransformPath(path.path, move) == Gdiplus::Ok;
    gp::GdipDeleteMatrix(move);
    return moved;
}

}  // namespace

bool DrawGlyphStrip(std::string_view characters, const GlyphStripStyle& style,
                    std::vector<uint8_t>& rgba) {
    rgba.clear();
    const int count = static_cast<int>(characters.size());
    const int width = style.cellWidth * count;
    if (count == 0 || style.cellWidth <= 0 || style.cellHeight <= 0 || style.fontPixels <= 0 ||
        !platform::win32::GdiplusSession::Start())
        return false;
    StripObjects objects;
    objects.family = platform::win32::FontFallback::ForFamily("Courier New").family;
    if (objects.family == nullptr ||
        gp::GdipCreateBitmapFromScan0(width, style.cellHeight, 0, PixelFormat32bppARGB, nullptr,
                                      &objects.bitmap) != Gdiplus::Ok ||
        gp::GdipGetImageGraphicsContext(objects.bitmap, &objects.graphics) != Gdiplus::Ok ||
        gp::GdipCloneStringFormat(nullptr, &objects.format) != Gdiplus::Ok ||
        gp::GdipCreatePen1(0xCC000000, static_cast<float>(style.outlineWidth), Gdiplus::UnitPixel,
                           &objects.pen) != Gdiplus::Ok ||
        gp::GdipCreateSolidFill(0xFFFFFFFF, &objects.fill) != Gdiplus::Ok)
        return false;
    // No padding around the text: the path's origin is the line's top-left corner.
    Gdiplus::GpStringFormat* typographic = nullptr;
    if (gp::GdipStringFormatGetGenericTypographic(&typographic) == Gdiplus::Ok) {
        gp::GdipDeleteStringFormat(objects.format);
        objects.format = nullptr;
        if (gp::GdipCloneStringFormat(typographic, &objects.format) != Gdiplus::Ok)
            return false;
    }
    gp::GdipSetPenLineJoin(objects.pen, Gdiplus::LineJoinRound);
    gp::GdipSetSmoothingMode(objects.graphics, Gdiplus::SmoothingModeAntiAlias);
    gp::GdipGraphicsClear(objects.graphics, 0x00000000);

    UINT16 ascent = 0, emHeight = 0;
    gp::GdipGetCellAscent(objects.family, Gdiplus::FontStyleBold, &ascent);
    gp::GdipGetEmHeight(objects.family, Gdiplus::FontStyleBold, &emHeight);
    const float ascentPixels = emHeight == 0
                                   ? static_cast<float>(style.fontPixels)
                                   : static_cast<float>(style.fontPixels * ascent / emHeight);
    for (int i = 0; i < count; ++i) {
        PathOwner path;
        const wchar_t glyph = static_cast<unsigned char>(characters[i]);
        if (!GlyphPath(objects, glyph, style, ascentPixels, static_cast<float>(i * style.cellWidth),
                       path) ||
            gp::GdipDrawPath(objects.graphics, objects.pen, path.path) != Gdiplus::Ok ||
            gp::GdipFillPath(objects.graphics, objects.fill, path.path) != Gdiplus::Ok)
            return false;
    }
    gp::GdipFlush(objects.graphics, Gdiplus::FlushIntentionSync);

    // 32bppARGB keeps straight alpha, blue, green, red, alpha in memory order.
    const Gdiplus::GpRect rect(0, 0, width, style.cellHeight);
    Gdiplus::BitmapData data{};
    if (gp::GdipBitmapLockBits(objects.bitmap, &rect, Gdiplus::ImageLockModeRead,
                               PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    bool ok = true;
    try {
        rgba.resize(static_cast<size_t>(width) * style.cellHeight * 4);
        for (int y = 0; y < style.cellHeight; ++y) {
            const uint8_t* in =
                static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
            uint8_t* out = rgba.data() + static_cast<size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
    } catch (...) {  // no memory for the pixels
        rgba.clear();
        ok = false;
    }
    gp::GdipBitmapUnlockBits(objects.bitmap, &data);
    return ok;
}

}  // namespace draw2d
