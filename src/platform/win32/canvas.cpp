// The 2-D drawing layer over GDI+ (flat API). GDI+ is started once, on first use; it is never
// shut down, as the process ends by a direct exit.

#include <windows.h>
// windows.h first: GDI+ needs its types.
#include <gdiplus.h>
#include <shlwapi.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "draw2d/canvas.h"
#include "draw2d/picture_completeness.h"
#include "draw2d/picture_decoder.h"
#include "draw2d/radial_gradient.h"
#include "platform/win32/font_fallback.h"
#include "platform/win32/gdiplus_session.h"
#include "platform/win32/wide_string.h"

namespace canvas {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpBitmap;
using Gdiplus::GpFont;
using Gdiplus::GpGraphics;
using Gdiplus::GpImage;
using Gdiplus::GpLineGradient;
using Gdiplus::GpStatus;
using Gdiplus::GpStringFormat;

namespace {

// GDI+'s status numbers and ours agree where ours exist; every other status is a generic error.
Result FromStatus(GpStatus status) {
    switch (status) {
        case Gdiplus::Ok:
            return Result::Ok;
        case Gdiplus::InvalidParameter:
            return Result::InvalidParameter;
        case Gdiplus::OutOfMemory:
            return Result::OutOfMemory;
        case Gdiplus::WrongState:
            return Result::WrongState;
        case Gdiplus::UnknownImageFormat:
            return Result::UnknownImageFormat;
        case Gdiplus::FontFamilyNotFound:
            return Result::FontFamilyNotFound;
        // A GDI+ status added to the cases above needs a counterpart in Result; until then it
        // arrives here and loses its identity.
        default:
            return Result::GenericError;
    }
}

// These casts turn the untyped handles of the canvas classes back into GDI+ types. Nothing checks
// them, so a handle must have been stored from the matching type.
GpBitmap* AsBitmap(void* p) {
    return static_cast<GpBitmap*>(p);
}
GpGraphics* AsGraphics(void* p) {
    return static_cast<GpGraphics*>(p);
}
GpFont* AsFont(void* p) {
    return static_cast<GpFont*>(p);
}
// A radial brush stores a path gradient, which passes through this cast as well. The result is
// handed only to functions that take the common base, GpBrush, so nothing here may call a function
// specific to line gradients on it.
GpLineGradient* AsBrush(void* p) {
    return static_cast<GpLineGradient*>(p);
}

// A picture decoded from a stream, copied into a bitmap of its own so that every pixel is
// decoded now (GDI+ may decode lazily, and a damaged picture then fails here, not when drawn)
// and the stream can go.
GpStatus DecodeIntoOwnBitmap(IStream* stream, GpBitmap** result) {
    *result = nullptr;
    GpBitmap* decoded = nullptr;
    GpStatus status = gp::GdipCreateBitmapFromStream(stream, &decoded);
    // Lack of memory stays distinguishable from a bad picture; other failures are folded into the
    // unknown format, as the cause no longer matters to the caller.
    if (status != Gdiplus::Ok)
        return status == Gdiplus::OutOfMemory ? status : Gdiplus::UnknownImageFormat;
    // Starting from zero means that a size GDI+ fails to report is refused by the test below.
    UINT width = 0, height = 0;
    gp::GdipGetImageWidth(decoded, &width);
    gp::GdipGetImageHeight(decoded, &height);
    GpBitmap* copy = nullptr;
    // The size must fit GDI+'s signed INT, as a larger one would turn negative in the cast. Stride
    // 0 and no pixel pointer let GDI+ allocate the pixels itself, so the new bitmap depends on
    // neither the stream nor a buffer of ours.
    status = width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX
                 ? Gdiplus::UnknownImageFormat
                 : gp::GdipCreateBitmapFromScan0(static_cast<INT>(width), static_cast<INT>(height),
                                                 0, PixelFormat32bppPARGB, nullptr, &copy);
    GpGraphics* graphics = nullptr;
    if (status == Gdiplus::Ok)
        status = gp::GdipGetImageGraphicsContext(copy, &graphics);
    if (status == Gdiplus::Ok) {
        // Source copy stores the picture's pixels with their alpha instead of blending them with
        // the bitmap underneath.
        gp::GdipSetCompositingMode(graphics, Gdiplus::CompositingModeSourceCopy);
        // The explicit target size maps the picture pixel for pixel. Without it GDI+ would scale
        // by the resolution stored in the picture.
        status = gp::GdipDrawImageRectI(graphics, decoded, 0, 0, static_cast<INT>(width),
                                        static_cast<INT>(height));
        // The graphics object exists exactly when the status was Ok on entry to this block, so it
        // is freed here, whatever the drawing returned.
        gp::GdipDeleteGraphics(graphics);
    }
    // Released on success and failure alike, and before the caller releases the stream it was
    // decoded from.
    gp::GdipDisposeImage(decoded);
    if (status != Gdiplus::Ok) {
        // `copy` is still null when the size was refused or the bitmap could not be created.
        if (copy != nullptr)
            gp::GdipDisposeImage(copy);
        return status == Gdiplus::OutOfMemory ? status : Gdiplus::UnknownImageFormat;
    }
    *result = copy;
    return Gdiplus::Ok;
}

}  // namespace

// ---------------------------------------------------------------- Bitmap

Bitmap::~Bitmap() {
    // A null handle is normal here: a bitmap that failed to load or was moved from holds none.
    if (surface_ != nullptr)
        gp::GdipDisposeImage(AsBitmap(surface_));
}

// Ownership of the GDI+ image passes to the new object. The source is left without handle and size
// and with WrongState, so its destructor frees nothing.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : surface_(other.surface_),
      width_(other.width_),
      height_(other.height_),
      last_result_(other.last_result_) {
    other.surface_ = nullptr;
    other.width_ = other.height_ = 0;
    other.last_result_ = Result::WrongState;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    // Without this test a self-assignment would dispose of the image and then keep the dead
    // handle.
    if (this != &other) {
        if (surface_ != nullptr)
            gp::GdipDisposeImage(AsBitmap(surface_));
        surface_ = other.surface_;
        width_ = other.width_;
        height_ = other.height_;
        last_result_ = other.last_result_;
        other.surface_ = nullptr;
        other.width_ = other.height_ = 0;
        other.last_result_ = Result::WrongState;
    }
    return *this;
}

// Notes the failure and hands it back, so that a method can report and return in one statement. It
// is const because GetPixel, a const method, uses it.
Result Bitmap::Fail(Result r) const {
    last_result_ = r;
    return r;
}

// Takes ownership of `surface`, which the bitmap's destructor disposes of. A null handle becomes
// an OutOfMemory bitmap, so creators can pass on the outcome of a failed call without a branch of
// their own. The sizes must not be negative, as they are stored unsigned.
Bitmap Bitmap::Adopt(void* surface, int width, int height) {
    Bitmap bitmap;
    if (surface == nullptr) {
        bitmap.last_result_ = Result::OutOfMemory;
        return bitmap;
    }
    bitmap.surface_ = surface;
    bitmap.width_ = static_cast<unsigned>(width);
    bitmap.height_ = static_cast<unsigned>(height);
    bitmap.last_result_ = Result::Ok;
    return bitmap;
}

Bitmap Bitmap::FromBytes(const void* data, size_t size) {
    Bitmap bitmap;
    // Set in advance, so that the refusals below can return the bitmap as it is.
    bitmap.last_result_ = Result::UnknownImageFormat;
    // A picture cut short is refused here, whatever the decoder would make of it, and so is
    // one declaring more pixels than may be decoded.
    unsigned declaredWidth = 0, declaredHeight = 0;
    // The order matters: null and empty data are ruled out before the two inspections read the
    // bytes, and the size must fit the 32-bit count that SHCreateMemStream takes. The pixel
    // product is computed in 64 bits, since 70000 x 70000 is 4,900,000,000 and would wrap in 32. A
    // picture whose size cannot be told from its bytes goes on to the decoder.
    if (!platform::win32::GdiplusSession::Start() || data == nullptr || size == 0 ||
        size > UINT32_MAX || !draw2d::PictureLooksComplete(data, size) ||
        (draw2d::PictureDeclaredSize(data, size, declaredWidth, declaredHeight) &&
         uint64_t{declaredWidth} * declaredHeight > draw2d::kMaxDecodedPixels))
        return bitmap;
    IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size));
    if (stream == nullptr) {
        bitmap.last_result_ = Result::OutOfMemory;
        return bitmap;
    }
    GpBitmap* decoded = nullptr;
    const GpStatus status = DecodeIntoOwnBitmap(stream, &decoded);
    // The stream can go at once, before the status is looked at, because the decoded bitmap has
    // its own pixels.
    stream->Release();
    if (status != Gdiplus::Ok) {
        bitmap.last_result_ = FromStatus(status);
        return bitmap;
    }
    UINT width = 0, height = 0;
    gp::GdipGetImageWidth(decoded, &width);
    gp::GdipGetImageHeight(decoded, &height);
    // The casts keep the value, as DecodeIntoOwnBitmap refuses sizes beyond INT32_MAX.
    return Adopt(decoded, static_cast<int>(width), static_cast<int>(height));
}

Bitmap Bitmap::CreateCompatible(int width, int height, const Surface& surface) {
    if (!surface.IsOk() || width <= 0 || height <= 0) {
        Bitmap bitmap;
        // A bad surface takes precedence: InvalidParameter is reported only when the surface is
        // fine and the size is not.
        bitmap.last_result_ = surface.IsOk() ? Result::InvalidParameter : Result::WrongState;
        return bitmap;
    }
    GpBitmap* created = nullptr;
    // A failed call is turned into a null handle, which Adopt reports as OutOfMemory whatever GDI+
    // said.
    if (gp::GdipCreateBitmapFromGraphics(width, height, AsGraphics(surface.cr_), &created) !=
        Gdiplus::Ok)
        created = nullptr;
    Bitmap bitmap = Adopt(created, width, height);
    if (bitmap.IsOk()) {
        // The temporary surface ends with this block, so its graphics object is gone before the
        // bitmap is handed out.
        Surface clear = Surface::ForBitmap(bitmap);
        clear.Clear(0x00000000);
    }
    return bitmap;
}

Bitmap Bitmap::Create(int width, int height) {
    if (!platform::win32::GdiplusSession::Start() || width <= 0 || height <= 0) {
        Bitmap bitmap;
        bitmap.last_result_ = Result::InvalidParameter;
        return bitmap;
    }
    // Fresh PARGB bitmaps are all zero: transparent.
    GpBitmap* created = nullptr;
    if (gp::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &created) !=
        Gdiplus::Ok)
        created = nullptr;
    // At 96 dots per inch whatever the screen's: a font's points give the same pixels as on
    // Linux, and the caller scales them for the screen (GDI+ would give the bitmap the
    // screen's resolution in a DPI-aware program, and the text would grow twice).
    if (created != nullptr)
        gp::GdipBitmapSetResolution(created, 96, 96);
    return Adopt(created, width, height);
}

Result Bitmap::GetPixel(int x, int y, Argb* color) const {
    if (!IsOk())
        return Fail(Result::WrongState);
    // The negative tests come before the casts. Valid coordinates run from 0 to width - 1 and
    // height - 1.
    if (color == nullptr || x < 0 || y < 0 || static_cast<unsigned>(x) >= width_ ||
        static_cast<unsigned>(y) >= height_)
        return Fail(Result::InvalidParameter);
    // Read into a local first, so that `color` is left untouched when GDI+ fails.
    Gdiplus::ARGB argb = 0;
    const Result r = FromStatus(gp::GdipBitmapGetPixel(AsBitmap(surface_), x, y, &argb));
    if (r != Result::Ok)
        return Fail(r);
    *color = argb;
    return Result::Ok;
}

// ---------------------------------------------------------------- Font

Font::Font(std::string_view family, float points, FontStyle style) {
    using platform::win32::FontFallback;
    // The choice hands over a GDI+ family that this constructor must delete, which it does once
    // the font has been created from it.
    FontFallback::Choice choice = FontFallback::ForFamily(family);
    if (choice.family == nullptr) {
        last_result_ = Result::FontFamilyNotFound;
        return;
    }
    // The size is in points, so the pixels depend on the target's resolution: 12 points on a
    // bitmap from Bitmap::Create, at 96 dots per inch, are 12 * 96 / 72 = 16 pixels.
    GpFont* font = nullptr;
    const GpStatus status = gp::GdipCreateFont(
        choice.family, points,
        style == FontStyle::Bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
        Gdiplus::UnitPoint, &font);
    // The name is kept before the status is examined, so it tells which family was tried even when
    // the font could not be created.
    family_ = choice.name;
    gp::GdipDeleteFontFamily(choice.family);
    if (status != Gdiplus::Ok) {
        last_result_ = FromStatus(status);
        return;
    }
    description_ = font;
    // A substituted family still gives a font: the handle is set although the result is
    // FontFamilyNotFound. The result alone therefore does not tell whether there is a font to draw
    // with.
    last_result_ = choice.substituted ? Result::FontFamilyNotFound : Result::Ok;
}

Font::~Font() {
    if (description_ != nullptr)
        gp::GdipDeleteFont(AsFont(description_));
}

// The handle moves along with the family name, and the source keeps no font to delete.
Font::Font(Font&& other) noexcept
    : description_(other.description_),
      family_(std::move(other.family_)),
      last_result_(other.last_result_) {
    other.description_ = nullptr;
    other.last_result_ = Result::WrongState;
}

Font& Font::operator=(Font&& other) noexcept {
    // Guards against deleting the font that is about to be kept.
    if (this != &other) {
        if (description_ != nullptr)
            gp::GdipDeleteFont(AsFont(description_));
        description_ = other.description_;
        family_ = std::move(other.family_);
        last_result_ = other.last_result_;
        other.description_ = nullptr;
        other.last_result_ = Result::WrongState;
    }
    return *this;
}

// ---------------------------------------------------------------- StringFormat

Result StringFormat::SetAlign(StringAlignment a) {
    // The value is merely stored; DrawString builds a GDI+ format from it at every call, so a
    // change takes effect with the next text.
    align_ = a;
    return Result::Ok;
}

Result StringFormat::SetLineAlign(StringAlignment a) {
    line_align_ = a;
    return Result::Ok;
}

// ---------------------------------------------------------------- Brush

Brush Brush::LinearGradient(const RectF& rect, Argb color1, Argb color2, LinearGradientMode mode) {
    Brush brush;
    if (!platform::win32::GdiplusSession::Start()) {
        brush.last_result_ = Result::GenericError;
        return brush;
    }
    // GDI+ wants a pointer to its own rectangle type, hence the copy.
    const Gdiplus::RectF r(rect.x, rect.y, rect.width, rect.height);
    GpLineGradient* created = nullptr;
    // The mode is passed on by number, so the values of our LinearGradientMode must stay equal to
    // GDI+'s. With tiling, the gradient repeats outside `rect`.
    const GpStatus status = gp::GdipCreateLineBrushFromRect(
        &r, color1, color2, static_cast<Gdiplus::LinearGradientMode>(mode), Gdiplus::WrapModeTile,
        &created);
    brush.last_result_ = FromStatus(status);
    if (status == Gdiplus::Ok)
        brush.pattern_ = created;
    return brush;
}

Brush Brush::RadialGradient(float cx, float cy, float radius, float fx, float fy, Argb centre,
                            Argb edge) {
    Brush brush;
    if (!platform::win32::GdiplusSession::Start()) {
        brush.last_result_ = Result::GenericError;
        return brush;
    }
    // Checked before anything is created, so this return has nothing to free.
    if (!ValidRadialGradient(cx, cy, radius, fx, fy)) {
        brush.last_result_ = Result::InvalidParameter;
        return brush;
    }
    // A path gradient over the circle: the centre colour at its centre point (the focus),
    // blending along each ray to the surround colour at the circle.
    Gdiplus::GpPath* path = nullptr;
    GpStatus status = gp::GdipCreatePath(Gdiplus::FillModeAlternate, &path);
    // The ellipse is given by its bounding box: a centre of 50 and a radius of 20 give a left edge
    // of 30 and a width of 40. Each following step runs only while the status is Ok, so the first
    // failure is the one reported.
    if (status == Gdiplus::Ok)
        status = gp::GdipAddPathEllipse(path, cx - radius, cy - radius, 2 * radius, 2 * radius);
    Gdiplus::GpPathGradient* created = nullptr;
    if (status == Gdiplus::Ok)
        status = gp::GdipCreatePathGradientFromPath(path, &created);
    // The path serves only to build the gradient and is deleted whether or not that worked.
    if (path != nullptr)
        gp::GdipDeletePath(path);
    if (status == Gdiplus::Ok) {
        Gdiplus::ARGB surround = edge;
        // GDI+ reads the number of colours from here and writes back how many it used, so it has
        // to be a variable. One colour holds for the whole circle.
        INT count = 1;
        const Gdiplus::PointF focus(fx, fy);
        status = gp::GdipSetPathGradientCenterColor(created, centre);
        if (status == Gdiplus::Ok)
            status = gp::GdipSetPathGradientSurroundColorsWithCount(created, &surround, &count);
        if (status == Gdiplus::Ok)
            status = gp::GdipSetPathGradientCenterPoint(created, &focus);
    }
    brush.last_result_ = FromStatus(status);
    // The brush receives the gradient only when colours and focus are all set; a half-configured
    // one is deleted instead.
    if (status == Gdiplus::Ok)
        brush.pattern_ = created;
    else if (created != nullptr)
        gp::GdipDeleteBrush(created);
    return brush;
}

Brush::~Brush() {
    // GdipDeleteBrush takes either kind of gradient, so the destructor need not know which one it
    // holds.
    if (pattern_ != nullptr)
        gp::GdipDeleteBrush(AsBrush(pattern_));
}

Brush::Brush(Brush&& other) noexcept : pattern_(other.pattern_), last_result_(other.last_result_) {
    other.pattern_ = nullptr;
    other.last_result_ = Result::WrongState;
}

// The old brush is deleted before the new handle is taken over, and the source is emptied so that
// the two do not delete the same one.
Brush& Brush::operator=(Brush&& other) noexcept {
    if (this != &other) {
        if (pattern_ != nullptr)
            gp::GdipDeleteBrush(AsBrush(pattern_));
        pattern_ = other.pattern_;
        last_result_ = other.last_result_;
        other.pattern_ = nullptr;
        other.last_result_ = Result::WrongState;
    }
    return *this;
}

// ---------------------------------------------------------------- Surface

Surface::~Surface() {
    if (cr_ != nullptr)
        gp::GdipDeleteGraphics(AsGraphics(cr_));
}

// The source gives up both pointers; its destructor then finds no graphics object to delete.
Surface::Surface(Surface&& other) noexcept
    : cr_(other.cr_), display_(other.display_), last_result_(other.last_result_) {
    other.cr_ = nullptr;
    other.display_ = nullptr;
    other.last_result_ = Result::WrongState;
}

Surface& Surface::operator=(Surface&& other) noexcept {
    if (this != &other) {
        if (cr_ != nullptr)
            gp::GdipDeleteGraphics(AsGraphics(cr_));
        cr_ = other.cr_;
        display_ = other.display_;
        last_result_ = other.last_result_;
        other.cr_ = nullptr;
        other.display_ = nullptr;
        other.last_result_ = Result::WrongState;
    }
    return *this;
}

// The display parameter is not used on this platform. A window of 0 is refused before GDI+ sees
// it.
Surface Surface::ForWindow(void* /*display*/, std::uintptr_t window) {
    Surface surface;
    if (!platform::win32::GdiplusSession::Start() || window == 0) {
        surface.last_result_ = Result::InvalidParameter;
        return surface;
    }
    GpGraphics* graphics = nullptr;
    const GpStatus status = gp::GdipCreateFromHWNDICM(reinterpret_cast<HWND>(window), &graphics);
    surface.last_result_ = FromStatus(status);
    if (status == Gdiplus::Ok)
        surface.cr_ = graphics;
    return surface;
}

// Wraps a device context that still belongs to the caller: the destructor deletes the graphics
// object but does not release the context, which must outlive the surface.
Surface Surface::ForContext(void* context) {
    Surface surface;
    if (!platform::win32::GdiplusSession::Start() || context == nullptr) {
        surface.last_result_ = Result::InvalidParameter;
        return surface;
    }
    GpGraphics* graphics = nullptr;
    const GpStatus status = gp::GdipCreateFromHDC(static_cast<HDC>(context), &graphics);
    surface.last_result_ = FromStatus(status);
    if (status == Gdiplus::Ok)
        surface.cr_ = graphics;
    return surface;
}

// The surface draws straight into the bitmap's pixels and does not own them, so the bitmap has to
// outlive it. GDI+ is not started here, because an image must already exist.
Surface Surface::ForBitmap(Bitmap& bitmap) {
    Surface surface;
    if (!bitmap.IsOk()) {
        surface.last_result_ = Result::WrongState;
        return surface;
    }
    GpGraphics* graphics = nullptr;
    const GpStatus status = gp::GdipGetImageGraphicsContext(AsBitmap(bitmap.surface_), &graphics);
    surface.last_result_ = FromStatus(status);
    if (status == Gdiplus::Ok)
        surface.cr_ = graphics;
    return surface;
}

// Success does not clear an earlier failure, so after a series of calls last_result_ still shows
// that one of them failed; a later failure replaces an earlier one.
Result Surface::Record(Result r) {
    if (r != Result::Ok)
        last_result_ = r;
    return r;
}

Result Surface::SetPageUnitPixel() {
    if (!IsOk())
        return Record(Result::WrongState);
    return Record(FromStatus(gp::GdipSetPageUnit(AsGraphics(cr_), Gdiplus::UnitPixel)));
}

Result Surface::Flush() {
    if (!IsOk())
        return Record(Result::WrongState);
    // This intention starts the pending drawing without waiting for it to finish.
    return Record(FromStatus(gp::GdipFlush(AsGraphics(cr_), Gdiplus::FlushIntentionFlush)));
}

Result Surface::Clear(Argb color) {
    if (!IsOk())
        return Record(Result::WrongState);
    // Clearing replaces the pixels, alpha included, instead of blending. That is why clearing with
    // 0 makes a bitmap transparent.
    return Record(FromStatus(gp::GdipGraphicsClear(AsGraphics(cr_), color)));
}

Result Surface::DrawImage(const Bitmap& image, const RectF& dest) {
    if (!IsOk() || !image.IsOk())
        return Record(Result::WrongState);
    // Nothing to draw counts as success and leaves the recorded result alone.
    if (dest.width == 0 || dest.height == 0)
        return Result::Ok;
    // GDI+ samples past a picture's edge as transparent, so a scaled picture's last row and
    // column would blend with what lies under them (and Wine's GDI+ leaves out the first row
    // of some rectangles). So the picture is drawn one picture pixel larger on every side, its
    // mirrored edge pixels filling the margin, and clipped to `dest`: every pixel of `dest`
    // shows the picture, its edge pixels at its borders, as on the cairo canvas.
    GpGraphics* graphics = AsGraphics(cr_);
    // From here to the end there are no early returns: later steps depend on the status, so
    // attributes and saved state are given back on every path.
    Gdiplus::GpImageAttributes* attributes = nullptr;
    GpStatus status = gp::GdipCreateImageAttributes(&attributes);
    if (status == Gdiplus::Ok)
        status =
            gp::GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
    // The clip and the pixel offset set below would otherwise carry over to later drawing on this
    // surface.
    Gdiplus::GraphicsState state = 0;
    if (status == Gdiplus::Ok)
        status = gp::GdipSaveGraphics(graphics, &state);
    if (status == Gdiplus::Ok) {
        const float width = static_cast<float>(image.width_);
        const float height = static_cast<float>(image.height_);
        // The margin is one picture pixel measured in `dest` units. A picture 100 pixels wide
        // drawn 200 wide has a marginX of 200 / 100 = 2: source columns -1 to 101, 102 in all, go
        // to 204 units, which is again 2 units a pixel, so the margin does not alter the scale.
        const float marginX = dest.width / width, marginY = dest.height / height;
        // Intersecting respects a clip that is already in force on the surface.
        status = gp::GdipSetClipRect(graphics, dest.x, dest.y, dest.width, dest.height,
                                     Gdiplus::CombineModeIntersect);
        // With the half offset, whole coordinates fall on the edges of pixels, not on their
        // centres, so picture and clip share their borders.
        if (status == Gdiplus::Ok)
            status = gp::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHalf);
        if (status == Gdiplus::Ok)
            status = gp::GdipDrawImageRectRect(
                graphics, AsBitmap(image.surface_), dest.x - marginX, dest.y - marginY,
                dest.width + 2 * marginX, dest.height + 2 * marginY, -1, -1, width + 2, height + 2,
                Gdiplus::UnitPixel, attributes, nullptr, nullptr);
        // Runs after a failed step too, since the state was saved before this block was entered.
        gp::GdipRestoreGraphics(graphics, state);
    }
    if (attributes != nullptr)
        gp::GdipDisposeImageAttributes(attributes);
    return Record(FromStatus(status));
}

Result Surface::DrawImage(const Bitmap& image, int x, int y, int src_x, int src_y, int src_width,
                          int src_height) {
    if (!IsOk() || !image.IsOk())
        return Record(Result::WrongState);
    // Draws the given part of the picture at (x, y) without the margin, clip and saved state of
    // the other overload.
    return Record(FromStatus(gp::GdipDrawImagePointRectI(AsGraphics(cr_), AsBitmap(image.surface_),
                                                         x, y, src_x, src_y, src_width, src_height,
                                                         Gdiplus::UnitPixel)));
}

Result Surface::FillRectangle(const Brush& brush, const RectF& rect) {
    if (!IsOk() || !brush.IsOk())
        return Record(Result::WrongState);
    // Native() may hold either gradient type; the fill needs no distinction.
    return Record(FromStatus(gp::GdipFillRectangle(AsGraphics(cr_), AsBrush(brush.Native()), rect.x,
                                                   rect.y, rect.width, rect.height)));
}

Result Surface::FillEllipse(const Brush& brush, const RectF& bounds) {
    if (!IsOk() || !brush.IsOk())
        return Record(Result::WrongState);
    // `bounds` is the box around the ellipse, so equal sides give a circle.
    return Record(FromStatus(gp::GdipFillEllipse(AsGraphics(cr_), AsBrush(brush.Native()), bounds.x,
                                                 bounds.y, bounds.width, bounds.height)));
}

Result Surface::MeasureString(std::string_view text, const Font& font, float* width,
                              float* height) {
    if (!IsOk() || !font.IsOk())
        return Record(Result::WrongState);
    if (width == nullptr || height == nullptr)
        return Record(Result::InvalidParameter);
    const std::wstring wide = platform::win32::Widen(text);
    // GDI+ takes the length as a signed INT; this test makes the cast below exact. The count is in
    // UTF-16 units, not in bytes of `text`.
    if (wide.size() > INT32_MAX)
        return Record(Result::InvalidParameter);
    // The same substitution as in DrawString, so that the text is measured with the font it will
    // be drawn with. The object must live until the call is done, as Font() is asked of it there.
    platform::win32::FontFallback::Substitute substitute(AsFont(font.Native()), wide);
    // A layout box of zero size tells GDI+ not to limit the text, so lines are not wrapped to a
    // width.
    const Gdiplus::RectF unbounded(0, 0, 0, 0);
    Gdiplus::RectF box;
    const GpStatus status =
        gp::GdipMeasureString(AsGraphics(cr_), wide.c_str(), static_cast<INT>(wide.size()),
                              substitute.Font(), &unbounded, nullptr, &box, nullptr, nullptr);
    // On failure both outputs keep what the caller had in them.
    if (status == Gdiplus::Ok) {
        *width = box.Width;
        *height = box.Height;
    }
    return Record(FromStatus(status));
}

Result Surface::DrawString(std::string_view text, const Font& font, const RectF& layout,
                           const StringFormat& format, const Brush& brush) {
    if (!IsOk() || !font.IsOk() || !brush.IsOk())
        return Record(Result::WrongState);
    const std::wstring wide = platform::win32::Widen(text);
    if (wide.size() > INT32_MAX)
        return Record(Result::InvalidParameter);
    GpStringFormat* stringFormat = nullptr;
    // Created for this one call. No format flags are set, so text wraps at the width of `layout`.
    GpStatus status = gp::GdipCreateStringFormat(0, LANG_NEUTRAL, &stringFormat);
    if (status != Gdiplus::Ok)
        return Record(FromStatus(status));
    // Both alignments are passed by number, so our StringAlignment has to keep GDI+'s values.
    gp::GdipSetStringFormatAlign(stringFormat,
                                 static_cast<Gdiplus::StringAlignment>(format.Align()));
    gp::GdipSetStringFormatLineAlign(stringFormat,
                                     static_cast<Gdiplus::StringAlignment>(format.LineAlign()));
    // Characters the font cannot show are drawn with a family that has them all.
    platform::win32::FontFallback::Substitute substitute(AsFont(font.Native()), wide);
    const Gdiplus::RectF rect(layout.x, layout.y, layout.width, layout.height);
    status = gp::GdipDrawString(AsGraphics(cr_), wide.c_str(), static_cast<INT>(wide.size()),
                                substitute.Font(), &rect, stringFormat, AsBrush(brush.Native()));
    // Freed before the status is reported, so a failed drawing does not leak the format.
    gp::GdipDeleteStringFormat(stringFormat);
    return Record(FromStatus(status));
}

}  // namespace canvas
