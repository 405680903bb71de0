// The glyph strip over GDI+: each character becomes a path, stroked with a dark round-joined
// pen, then filled white, in a 32-bit ARGB bitmap that is read out with straight alpha.

#include "draw2d/glyph_strip.h"

#include <windows.h>
// windows.h first: GDI+ needs its types.
#include <gdiplus.h>

#include "platform/win32/font_fallback.h"
#include "platform/win32/gdiplus_pixels.h"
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

// A string format without padding around the text, so that a path's origin is the line's
// top-left corner (GDI+'s typographic format, else a plain one).
bool TypographicFormat(Gdiplus::GpStringFormat*& format) {
    Gdiplus::GpStringFormat* typographic = nullptr;
    if (gp::GdipStringFormatGetGenericTypographic(&typographic) == Gdiplus::Ok &&
        gp::GdipCloneStringFormat(typographic, &format) == Gdiplus::Ok)
        return true;
    return gp::GdipCreateStringFormat(0, LANG_NEUTRAL, &format) == Gdiplus::Ok;
}

// Adds `glyph` to a new path in the bold face, its baseline `baselineAboveBottom` over the
// cell's bottom edge, centred across the cell that starts at `cellX`.
bool GlyphPath(StripObjects& objects, wchar_t glyph, const GlyphStripStyle& style,
               float ascentPixels, float cellX, PathOwner& path) {
    if (gp::GdipCreatePath(Gdiplus::FillModeWinding, &path.path) != Gdiplus::Ok)
        return false;
    // A box far larger than the glyph, from the origin: nothing is cut or wrapped.
    const float room = static_cast<float>(style.fontPixels) * 4;
    const Gdiplus::RectF layout(0, 0, room, room);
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
        !TypographicFormat(objects.format) ||
        gp::GdipCreatePen1(0xCC000000, static_cast<float>(style.outlineWidth), Gdiplus::UnitPixel,
                           &objects.pen) != Gdiplus::Ok ||
        gp::GdipCreateSolidFill(0xFFFFFFFF, &objects.fill) != Gdiplus::Ok)
        return false;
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
    return platform::win32::ReadRgbaPixels(objects.bitmap, static_cast<unsigned>(width),
                                           static_cast<unsigned>(style.cellHeight), rgba);
}

}  // namespace draw2d
