/*
 * Draws shapes, gradients, pictures and text with cairo and pango on X11 windows, borrowed cairo
 * contexts, bitmaps and the Wayland host's scene. A Surface wraps the cairo context that the
 * drawing calls work on; bitmaps, fonts and brushes hold native handles and are checked before a
 * call uses them. Drawing on an X window ends with XFlush, while scene drawing stays in an image
 * until Flush hands it to the outputs. Failures come back as Result values and are also kept in
 * last_result_. Moving an object hands over its handle and leaves the source without one,
 * reporting WrongState.
 */
#include "draw2d/canvas.h"
#include "draw2d/radial_gradient.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/linux/wayland/wayland_scene.h"
#include "platform/utf8.h"

namespace canvas {

namespace {

// Screen resolution that turns points into pixels (1 pt = 1/72 in).
constexpr double kDotsPerInch = 96.0;
constexpr const char* kSansSerif = "sans-serif";

// The native handles, which the header keeps opaque.
cairo_t* Cr(void* p) {
    return static_cast<cairo_t*>(p);
}
cairo_surface_t* Image(void* p) {
    return static_cast<cairo_surface_t*>(p);
}
PangoFontDescription* Description(void* p) {
    return static_cast<PangoFontDescription*>(p);
}
cairo_pattern_t* Pattern(void* p) {
    return static_cast<cairo_pattern_t*>(p);
}
Display* Dpy(void* p) {
    return static_cast<Display*>(p);
}

// The alpha is the top byte and is not multiplied into the colour, which is how cairo takes it
// too. 0x80FF0000 becomes red 1.0 with alpha 128/255, about 0.5.
void SetSourceArgb(cairo_t* cr, Argb c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

void AddStop(cairo_pattern_t* p, double offset, Argb c) {
    cairo_pattern_add_color_stop_rgba(p, offset, ((c >> 16) & 0xFF) / 255.0,
                                      ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0);
}

// `p` with `first` at its start and `last` at its end, extended as `extend` says; null (with
// `p` destroyed) when it could not be made.
cairo_pattern_t* WithStops(cairo_pattern_t* p, Argb first, Argb last, cairo_extend_t extend) {
    // Cairo's constructors give an error object rather than null when they fail, so the status is
    // what tells. The error object is released like a real one.
    if (cairo_pattern_status(p) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(p);
        return nullptr;
    }
    AddStop(p, 0.0, first);
    AddStop(p, 1.0, last);
    cairo_pattern_set_extend(p, extend);
    return p;
}

// Copies a decoded picture into a premultiplied ARGB32 image surface.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // The copy loop reads one byte per channel, three or four channels to a pixel, so a picture of
    // another layout is turned away before it is read.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3))
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    const int src_stride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int dst_stride = cairo_image_surface_get_stride(s);
    cairo_surface_flush(s);
    for (int y = 0; y < h; ++y) {
        // Rows are found through each side's own stride, since either may pad its rows beyond the
        // width. The cast keeps the offset from overflowing an int on large pictures.
        const guchar* in = src + static_cast<size_t>(y) * src_stride;
        auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dst_stride);
        for (int x = 0; x < w; ++x, in += channels) {
            const uint32_t a = alpha ? in[3] : 255;
            // Cairo keeps colours multiplied by alpha, rounded here to the nearest step: v = 200
            // with a = 128 gives (25600 + 127) / 255 = 100. With a = 255 the value comes out
            // unchanged.
            const auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
            // The pixel is built as one 32-bit word because ARGB32 is defined in native byte
            // order, while the pixbuf holds separate bytes in the order red, green, blue, alpha.
            out[x] = (a << 24) | (pm(in[0]) << 16) | (pm(in[1]) << 8) | pm(in[2]);
        }
    }
    // Cairo must be told that the pixels were written behind its back, or it may go on using what
    // it had cached for the surface.
    cairo_surface_mark_dirty(s);
    return s;
}

// Text for pango must be valid UTF-8; anything else is repaired the way it is decoded.
std::string ValidUtf8(std::string_view text) {
    // Valid text passes through as it is; the round trip through UTF-16 is taken just for bytes
    // that pango would not accept.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return std::string(text);
    }
    return platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
}

// Looks the family up in the list of pango's default font map. Letter case is ignored for ASCII
// letters alone, so other letters must match exactly.
bool FamilyInstalled(std::string_view family) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &families, &count);
    bool found = false;
    // The comparison needs a terminated string, which a string_view does not promise.
    const std::string wanted(family);
    for (int i = 0; i < count && !found; ++i) {
        found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), wanted.c_str()) == 0;
    }
    // The array is the caller's to free, but the families in it belong to the font map and must
    // not be released.
    g_free(families);
    return found;
}

// Near and Far are fixed as left and right here. DrawString relies on the same reading when it
// shifts text that has no layout width.
PangoAlignment ToPango(StringAlignment a) {
    switch (a) {
        case StringAlignment::Center:
            return PANGO_ALIGN_CENTER;
        case StringAlignment::Far:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
    }
}

// An enum can carry a number that names none of its values after a cast, so the setters check
// before storing.
bool ValidAlignment(StringAlignment a) {
    return a == StringAlignment::Near || a == StringAlignment::Center || a == StringAlignment::Far;
}

// Rules out NaN and infinity, nothing more: signs and zero sizes are left to the callers, which
// treat them differently. DrawImage accepts a negative size, the fills refuse it.
bool Finite(const RectF& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

}  // namespace

// ---- Bitmap ----

Bitmap::~Bitmap() {
    if (surface_ != nullptr)
        cairo_surface_destroy(Image(surface_));
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      last_result_(std::exchange(other.last_result_, Result::WrongState)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        if (surface_ != nullptr)
            cairo_surface_destroy(Image(surface_));
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        last_result_ = std::exchange(other.last_result_, Result::WrongState);
    }
    return *this;
}

// Stores the failure even on a const bitmap, so that GetPixel can report it both ways. A
// successful GetPixel leaves last_result_ as it was.
Result Bitmap::Fail(Result r) const {
    last_result_ = r;
    return r;
}

// Decodes an encoded picture held in memory. The result starts as UnknownImageFormat, so empty
// input and data that the loader rejects both return with that answer.
Bitmap Bitmap::FromBytes(const void* data, size_t size) {
    Bitmap bitmap;
    bitmap.last_result_ = Result::UnknownImageFormat;
    if (data == nullptr || size == 0)
        return bitmap;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (loader == nullptr) {
        bitmap.last_result_ = Result::OutOfMemory;
        return bitmap;
    }
    const bool written =
        gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(data), size, nullptr);
    // Closing tells the loader that no more data follows, and a picture that was cut short can
    // fail here although the write succeeded. The pixbuf is therefore taken after both steps have
    // gone well.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr) {
        bitmap.surface_ = SurfaceFromPixbuf(pixbuf);
        if (bitmap.surface_ != nullptr) {
            bitmap.width_ = static_cast<unsigned>(gdk_pixbuf_get_width(pixbuf));
            bitmap.height_ = static_cast<unsigned>(gdk_pixbuf_get_height(pixbuf));
            bitmap.last_result_ = Result::Ok;
        } else {
            bitmap.last_result_ = Result::OutOfMemory;
        }
    }
    // The pixbuf belongs to the loader and goes with it, so its pixels and size have to be copied
    // out before this point.
    g_object_unref(loader);
    return bitmap;
}

// Makes a transparent bitmap of the kind that suits the surface's own target, so copying between
// the two need not convert pixels through a plain image. A surface that is not ok yields a
// default-constructed bitmap.
Bitmap Bitmap::CreateCompatible(int width, int height, const Surface& surface) {
    Bitmap bitmap;
    if (!surface.IsOk())
        return bitmap;
    if (width <= 0 || height <= 0) {
        bitmap.last_result_ = Result::InvalidParameter;
        return bitmap;
    }
    return Adopt(cairo_surface_create_similar(cairo_get_target(Cr(surface.cr_)),
                                              CAIRO_CONTENT_COLOR_ALPHA, width, height),
                 width, height);
}

Bitmap Bitmap::Create(int width, int height) {
    if (width <= 0 || height <= 0) {
        Bitmap bitmap;
        bitmap.last_result_ = Result::InvalidParameter;
        return bitmap;
    }
    return Adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), width, height);
}

// Takes over the reference to `native`, whether it succeeds or not: a surface in an error state is
// destroyed here, a good one is destroyed by the returned bitmap.
Bitmap Bitmap::Adopt(void* native, int width, int height) {
    cairo_surface_t* s = Image(native);
    Bitmap bitmap;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        bitmap.last_result_ = Result::OutOfMemory;
        return bitmap;
    }
    bitmap.surface_ = s;
    bitmap.width_ = static_cast<unsigned>(width);
    bitmap.height_ = static_cast<unsigned>(height);
    bitmap.last_result_ = Result::Ok;
    return bitmap;
}

// Gives the colour with alpha divided back out, the reverse of what SurfaceFromPixbuf stores.
// `color` is written on success alone.
Result Bitmap::GetPixel(int x, int y, Argb* color) const {
    if (surface_ == nullptr)
        return Fail(Result::WrongState);
    if (color == nullptr || x < 0 || y < 0 || static_cast<unsigned>(x) >= width_ ||
        static_cast<unsigned>(y) >= height_) {
        return Fail(Result::InvalidParameter);
    }
    // Mapping works for surfaces that are not held in memory as well as for images. The mapped
    // area is the one pixel, so its word is the first one in the image's data.
    const cairo_rectangle_int_t area = {x, y, 1, 1};
    cairo_surface_t* image = cairo_surface_map_to_image(Image(surface_), &area);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_unmap_image(Image(surface_), image);
        return Fail(Result::GenericError);
    }
    cairo_surface_flush(image);
    const uint32_t p = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image));
    cairo_surface_unmap_image(Image(surface_), image);
    const uint32_t a = p >> 24;
    // Rounded division undoes the multiplication by alpha, and zero alpha gives zero since no
    // colour is left to recover. Small losses remain: 200 at alpha 128 is stored as 100 and read
    // back as (25500 + 64) / 128 = 199.
    const auto un = [a](uint32_t v) { return a == 0 ? 0u : (v * 255 + a / 2) / a; };
    *color = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    return Result::Ok;
}

// ---- Font ----

Font::Font(std::string_view family, float points, FontStyle style) {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // infinity needs the second test.
    if (!(points > 0) || !std::isfinite(points)) {
        last_result_ = Result::InvalidParameter;
        return;
    }
    last_result_ = Result::Ok;
    if (!family.empty() && FamilyInstalled(family)) {
        family_ = std::string(family);
    } else {
        // A family that is missing or empty does not stop the font from being made: the
        // description below is built for the fallback, while the result still says that the family
        // was not found.
        family_ = kSansSerif;
        last_result_ = Result::FontFamilyNotFound;
    }
    description_ = pango_font_description_new();
    if (description_ == nullptr) {
        last_result_ = Result::OutOfMemory;
        return;
    }
    pango_font_description_set_family(Description(description_), family_.c_str());
    pango_font_description_set_style(Description(description_), PANGO_STYLE_NORMAL);
    pango_font_description_set_weight(Description(description_), style == FontStyle::Bold
                                                                     ? PANGO_WEIGHT_BOLD
                                                                     : PANGO_WEIGHT_NORMAL);
    // An absolute size is in pixels times PANGO_SCALE and does not depend on the resolution set
    // for the font map. 12 points give 12 * 96 / 72 = 16 pixels, passed as 16 * 1024 = 16384.
    pango_font_description_set_absolute_size(Description(description_),
                                             points * kDotsPerInch / 72.0 * PANGO_SCALE);
}

Font::~Font() {
    if (description_ != nullptr)
        pango_font_description_free(Description(description_));
}

Font::Font(Font&& other) noexcept
    : description_(std::exchange(other.description_, nullptr)),
      family_(std::move(other.family_)),
      last_result_(std::exchange(other.last_result_, Result::WrongState)) {}

Font& Font::operator=(Font&& other) noexcept {
    // Without this test a self-assignment would free the description and then keep the dangling
    // handle.
    if (this != &other) {
        if (description_ != nullptr)
            pango_font_description_free(Description(description_));
        description_ = std::exchange(other.description_, nullptr);
        family_ = std::move(other.family_);
        last_result_ = std::exchange(other.last_result_, Result::WrongState);
    }
    return *this;
}

// ---- StringFormat ----

Result StringFormat::SetAlign(StringAlignment a) {
    // A refused value leaves the earlier alignment in force.
    if (!ValidAlignment(a))
        return Result::InvalidParameter;
    align_ = a;
    return Result::Ok;
}

Result StringFormat::SetLineAlign(StringAlignment a) {
    if (!ValidAlignment(a))
        return Result::InvalidParameter;
    line_align_ = a;
    return Result::Ok;
}

// ---- Brush ----

Brush Brush::LinearGradient(const RectF& rect, Argb color1, Argb color2, LinearGradientMode mode) {
    // Lays the gradient along an edge or a diagonal of `rect`. The pattern is fixed to those
    // coordinates and not to the shape filled later, so a shape elsewhere shows whichever part of
    // the gradient falls there.
    Brush brush;
    if (!Finite(rect) || rect.width <= 0 || rect.height <= 0) {
        brush.last_result_ = Result::InvalidParameter;
        return brush;
    }
    const double x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    cairo_pattern_t* p = nullptr;
    switch (mode) {
        case LinearGradientMode::Horizontal:
            p = cairo_pattern_create_linear(x0, y0, x1, y0);
            break;
        case LinearGradientMode::Vertical:
            p = cairo_pattern_create_linear(x0, y0, x0, y1);
            break;
        case LinearGradientMode::ForwardDiagonal:
            p = cairo_pattern_create_linear(x0, y0, x1, y1);
            break;
        case LinearGradientMode::BackwardDiagonal:
            // Runs from the top right corner to the bottom left one. For a rectangle at (10, 20)
            // sized 100 by 50 the axis goes from (110, 20) to (10, 70).
            p = cairo_pattern_create_linear(x1, y0, x0, y1);
            break;
        default:
            brush.last_result_ = Result::InvalidParameter;
            return brush;
    }
    // Beyond either end the gradient starts over, so a fill reaching past `rect` sees the jump
    // from color2 back to color1.
    brush.pattern_ = WithStops(p, color1, color2, CAIRO_EXTEND_REPEAT);
    brush.last_result_ = brush.pattern_ != nullptr ? Result::Ok : Result::OutOfMemory;
    return brush;
}

Brush Brush::RadialGradient(float cx, float cy, float radius, float fx, float fy, Argb centre,
                            Argb edge) {
    Brush brush;
    if (!ValidRadialGradient(cx, cy, radius, fx, fy)) {
        brush.last_result_ = Result::InvalidParameter;
        return brush;
    }
    // The inner circle is a point at the focus (fx, fy) and carries `centre`; the outer circle
    // lies around (cx, cy) and carries `edge`. Without an extension nothing is painted past the
    // last stop.
    brush.pattern_ = WithStops(cairo_pattern_create_radial(fx, fy, 0, cx, cy, radius), centre, edge,
                               CAIRO_EXTEND_NONE);
    brush.last_result_ = brush.pattern_ != nullptr ? Result::Ok : Result::OutOfMemory;
    return brush;
}

Brush::~Brush() {
    if (pattern_ != nullptr)
        cairo_pattern_destroy(Pattern(pattern_));
}

Brush::Brush(Brush&& other) noexcept
    : pattern_(std::exchange(other.pattern_, nullptr)),
      last_result_(std::exchange(other.last_result_, Result::WrongState)) {}

Brush& Brush::operator=(Brush&& other) noexcept {
    if (this != &other) {
        if (pattern_ != nullptr)
            cairo_pattern_destroy(Pattern(pattern_));
        pattern_ = std::exchange(other.pattern_, nullptr);
        last_result_ = std::exchange(other.last_result_, Result::WrongState);
    }
    return *this;
}

// ---- Surface ----

Surface::~Surface() {
    // The context is released, but the display is borrowed from whoever called ForWindow and stays
    // open.
    if (cr_ != nullptr)
        cairo_destroy(Cr(cr_));
}

Surface::Surface(Surface&& other) noexcept
    : cr_(std::exchange(other.cr_, nullptr)),
      display_(std::exchange(other.display_, nullptr)),
      last_result_(std::exchange(other.last_result_, Result::WrongState)) {}

Surface& Surface::operator=(Surface&& other) noexcept {
    if (this != &other) {
        if (cr_ != nullptr)
            cairo_destroy(Cr(cr_));
        cr_ = std::exchange(other.cr_, nullptr);
        display_ = std::exchange(other.display_, nullptr);
        last_result_ = std::exchange(other.last_result_, Result::WrongState);
    }
    return *this;
}

// Keeps the latest failure; a later success does not wipe it out. Returning the argument lets
// callers record and return in one statement.
Result Surface::Record(Result r) {
    if (r != Result::Ok)
        last_result_ = r;
    return r;
}

namespace {

// The Wayland host's scene is no X window: its surface is an image of the scene's size, and
// Flush shows the image on the outputs through the presenter kept with the image.
const cairo_user_data_key_t kScenePresenterKey{};

void DestroyScenePresenter(void* presenter) {
    delete static_cast<platform::wayland::FramePresenter*>(presenter);
}

// Builds the drawing context for the scene: an image of the scene's size with a presenter attached
// to it. Null when there is no scene size, no presenter or no image.
cairo_t* CreateSceneContext() {
    unsigned width = 0, height = 0;
    if (!platform::wayland::SceneSize(&width, &height)) {
        return nullptr;
    }
    std::unique_ptr<platform::wayland::FramePresenter> presenter =
        platform::wayland::FramePresenter::Open();
    if (presenter == nullptr) {
        return nullptr;
    }
    cairo_surface_t* target = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    // The presenter is attached once the image is known to be good. If either step fails, the
    // unique_ptr still owns the presenter and frees it, so it must not be released before this
    // test has passed.
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(target, &kScenePresenterKey, presenter.get(),
                                    DestroyScenePresenter) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target);
        return nullptr;
    }
    presenter.release();  // the image owns it now
    cairo_t* cr = cairo_create(target);
    // The context holds its own reference, so the image lives exactly as long as the context does,
    // and the presenter is deleted along with the image.
    cairo_surface_destroy(target);
    return cr;
}

// Shows a scene image on the outputs (each output's part of it).
void PresentScene(cairo_surface_t* target) {
    auto* presenter = static_cast<platform::wayland::FramePresenter*>(
        cairo_surface_get_user_data(target, &kScenePresenterKey));
    // Surfaces not made by CreateSceneContext carry no presenter, which lets Flush call this for
    // whatever target it has.
    if (presenter == nullptr) {
        return;
    }
    presenter->Present(
        [](void* context, const platform::wayland::ScenePart& part) {
            auto* image = static_cast<cairo_surface_t*>(context);
            const unsigned char* data = cairo_image_surface_get_data(image);
            const int stride = cairo_image_surface_get_stride(image);
            // RGB24 takes four bytes a pixel, like ARGB32. A part spanning x from 1920 to 3840
            // copies 1920 * 4 = 7680 bytes a row, starting 7680 bytes into the scene's row.
            const size_t bytes = static_cast<size_t>(part.source.right - part.source.left) * 4;
            // `source` is measured in scene pixels while the part's buffer starts at its own top
            // left corner, hence the subtraction of `top` for the row written to.
            for (int y = part.source.top; y < part.source.bottom; ++y) {
                std::memcpy(static_cast<unsigned char*>(part.pixels) +
                                static_cast<size_t>(y - part.source.top) * part.stride,
                            data + static_cast<size_t>(y) * stride + part.source.left * 4, bytes);
            }
        },
        target);
}

}  // namespace

Surface Surface::ForWindow(void* displayHandle, std::uintptr_t window) {
    Display* display = static_cast<Display*>(displayHandle);
    Surface surface;
    // Tested before the display, because a scene window is drawn without any X connection and a
    // null display is no error for it.
    if (platform::wayland::IsSceneWindow(window)) {
        surface.cr_ = CreateSceneContext();
        surface.last_result_ = surface.cr_ != nullptr ? Result::Ok : Result::InvalidParameter;
        return surface;
    }
    if (display == nullptr || window == 0) {
        surface.last_result_ = Result::InvalidParameter;
        return surface;
    }
    // Cairo needs the window's visual and size. Both are read once here, so a surface made before
    // a resize keeps drawing at the old size.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        surface.last_result_ = Result::InvalidParameter;
        return surface;
    }
    cairo_surface_t* target = cairo_xlib_surface_create(display, window, attributes.visual,
                                                        attributes.width, attributes.height);
    cairo_t* cr = cairo_create(target);
    cairo_surface_destroy(target);  // the context holds its own reference
    // An error in the target shows up in the context's status as well, so this one test covers
    // both objects.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        surface.last_result_ = Result::OutOfMemory;
        return surface;
    }
    surface.cr_ = cr;
    surface.display_ = display;
    surface.last_result_ = Result::Ok;
    return surface;
}

Surface Surface::ForContext(void* context) {
    cairo_t* cr = static_cast<cairo_t*>(context);
    Surface surface;
    if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        surface.last_result_ = Result::InvalidParameter;
        return surface;
    }
    // Takes a reference of its own, so the caller keeps and releases its context as before, and
    // the Surface may outlive that.
    surface.cr_ = cairo_reference(cr);
    surface.last_result_ = Result::Ok;
    return surface;
}

Surface Surface::ForBitmap(Bitmap& bitmap) {
    Surface surface;
    if (!bitmap.IsOk())
        return surface;
    // The context draws straight into the bitmap's pixels and holds a reference to them, so they
    // stay alive even if the bitmap is destroyed first.
    cairo_t* cr = cairo_create(Image(bitmap.surface_));
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        surface.last_result_ = Result::OutOfMemory;
        return surface;
    }
    surface.cr_ = cr;
    surface.last_result_ = Result::Ok;
    return surface;
}

// Coordinates are passed to cairo as they come, with no page unit to switch, so there is nothing
// to do beyond checking for a context.
Result Surface::SetPageUnitPixel() {
    if (cr_ == nullptr)
        return Record(Result::WrongState);
    return Result::Ok;
}

Result Surface::Flush() {
    if (cr_ == nullptr)
        return Record(Result::WrongState);
    // The order matters: cairo first hands over drawing it has put off, then Xlib's buffer is sent
    // to the server. A scene image is likewise complete before it is copied to the outputs.
    cairo_surface_flush(cairo_get_target(Cr(cr_)));
    if (display_ != nullptr)
        XFlush(Dpy(display_));
    PresentScene(cairo_get_target(Cr(cr_)));
    return Result::Ok;
}

Result Surface::Clear(Argb color) {
    if (cr_ == nullptr)
        return Record(Result::WrongState);
    // The context's own clip and origin stay: a GTK widget's context is clipped to the widget.
    cairo_save(Cr(cr_));
    // SOURCE replaces what is there, alpha included. With the usual blending a transparent colour
    // would leave the old picture standing.
    cairo_set_operator(Cr(cr_), CAIRO_OPERATOR_SOURCE);
    SetSourceArgb(Cr(cr_), color);
    cairo_paint(Cr(cr_));
    cairo_restore(Cr(cr_));
    if (display_ != nullptr)
        XFlush(Dpy(display_));
    return Result::Ok;
}

// Stretches the whole picture over `dest`. A negative width or height mirrors it, since the scale
// turns negative and the picture extends back from the given corner.
Result Surface::DrawImage(const Bitmap& image, const RectF& dest) {
    if (cr_ == nullptr || !image.IsOk())
        return Record(Result::WrongState);
    if (!Finite(dest))
        return Record(Result::InvalidParameter);
    // A zero scale has no inverse, and cairo would put the context into a lasting error state, so
    // an empty target returns before it is reached.
    if (dest.width == 0 || dest.height == 0)
        return Result::Ok;
    cairo_save(Cr(cr_));
    cairo_translate(Cr(cr_), dest.x, dest.y);
    // From here on one unit is one picture pixel: a picture 100 wide drawn 200 wide gets the scale
    // 2, and the rectangle below can use the picture's own size.
    cairo_scale(Cr(cr_), dest.width / image.width_, dest.height / image.height_);
    cairo_set_source_surface(Cr(cr_), Image(image.surface_), 0, 0);
    // Padding keeps the picture's own edge pixels at its borders instead of fading them out.
    cairo_pattern_set_extend(cairo_get_source(Cr(cr_)), CAIRO_EXTEND_PAD);
    cairo_rectangle(Cr(cr_), 0, 0, image.width_, image.height_);
    cairo_fill(Cr(cr_));
    cairo_restore(Cr(cr_));
    if (display_ != nullptr)
        XFlush(Dpy(display_));
    return Result::Ok;
}

// Copies a part of the picture unscaled, with its top left corner at (x, y). Where the part
// reaches outside the picture nothing is drawn.
Result Surface::DrawImage(const Bitmap& image, int x, int y, int src_x, int src_y, int src_width,
                          int src_height) {
    if (cr_ == nullptr || !image.IsOk())
        return Record(Result::WrongState);
    if (src_width < 0 || src_height < 0)
        return Record(Result::InvalidParameter);
    cairo_save(Cr(cr_));
    // The picture's origin is placed so that pixel (src_x, src_y) lands on (x, y): for x = 50 and
    // src_x = 20 it goes to 30. Subtracting as doubles avoids an int overflow.
    cairo_set_source_surface(Cr(cr_), Image(image.surface_), static_cast<double>(x) - src_x,
                             static_cast<double>(y) - src_y);
    cairo_rectangle(Cr(cr_), x, y, src_width, src_height);
    cairo_fill(Cr(cr_));
    cairo_restore(Cr(cr_));
    if (display_ != nullptr)
        XFlush(Dpy(display_));
    return Result::Ok;
}

namespace {

// Adds the shape to the path of `cr`: the rectangle, or the ellipse within it. The ellipse is
// the unit circle scaled to it; the path keeps its shape when the scale goes, so a brush is not
// scaled with it.
void AddShape(cairo_t* cr, const RectF& r, bool ellipse) {
    if (!ellipse) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        return;
    }
    cairo_save(cr);
    // For a rectangle at (10, 20) sized 100 by 50 the centre is (60, 45) and the scale 50 by 25.
    // Neither scale may be zero, which Fill sees to before calling.
    cairo_translate(cr, r.x + r.width / 2.0, r.y + r.height / 2.0);
    cairo_scale(cr, r.width / 2.0, r.height / 2.0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// The shape filled with `brush` on `cr` (a window surface's display flushed after).
Result Fill(cairo_t* cr, void* display, const Brush& brush, const RectF& rect, bool ellipse) {
    if (cr == nullptr || !brush.IsOk())
        return Result::WrongState;
    if (!Finite(rect) || rect.width < 0 || rect.height < 0)
        return Result::InvalidParameter;
    if (rect.width == 0 || rect.height == 0)
        return Result::Ok;  // nothing inside
    cairo_save(cr);
    // The path is not part of what cairo_save keeps, so one left over on a borrowed context would
    // otherwise be filled too, or joined to the ellipse by a line.
    cairo_new_path(cr);
    AddShape(cr, rect, ellipse);
    cairo_set_source(cr, Pattern(brush.Native()));
    cairo_fill(cr);
    cairo_restore(cr);
    if (display != nullptr)
        XFlush(Dpy(display));
    return Result::Ok;
}

// A layout of `text` (made valid UTF-8) in `font` on `cr`; null when it cannot be made.
PangoLayout* TextLayout(cairo_t* cr, std::string_view text, const Font& font) {
    // The caller owns the layout and must unref it. Pango copies the text and the font
    // description, so the local string may go once they are set.
    PangoLayout* pl = pango_cairo_create_layout(cr);
    if (pl != nullptr) {
        const std::string valid = ValidUtf8(text);
        pango_layout_set_font_description(pl, Description(font.Native()));
        pango_layout_set_text(pl, valid.data(), static_cast<int>(valid.size()));
    }
    return pl;
}

}  // namespace

Result Surface::FillRectangle(const Brush& brush, const RectF& rect) {
    // Fill has no access to the surface's state, so a failure it returns is recorded here.
    const Result r = Fill(Cr(cr_), display_, brush, rect, false);
    return r == Result::Ok ? r : Record(r);
}

Result Surface::FillEllipse(const Brush& brush, const RectF& bounds) {
    const Result r = Fill(Cr(cr_), display_, brush, bounds, true);
    return r == Result::Ok ? r : Record(r);
}

// Measures the text on one line for each paragraph, as no width is set for wrapping; DrawString
// with a narrow layout may therefore need more height. The sizes are whole pixels, and both
// outputs stay untouched on failure.
Result Surface::MeasureString(std::string_view text, const Font& font, float* width,
                              float* height) {
    if (cr_ == nullptr || !font.IsOk())
        return Record(Result::WrongState);
    if (width == nullptr || height == nullptr)
        return Record(Result::InvalidParameter);
    PangoLayout* pl = TextLayout(Cr(cr_), text, font);
    if (pl == nullptr)
        return Record(Result::OutOfMemory);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(pl, nullptr, &logical);
    g_object_unref(pl);
    *width = static_cast<float>(logical.width);
    *height = static_cast<float>(logical.height);
    return Result::Ok;
}

// Places the text in `layout`, wrapping and aligning it across the width. A zero width means no
// wrapping and a zero height no fixed box, so a rectangle of zero size serves as an anchor point.
Result Surface::DrawString(std::string_view text, const Font& font, const RectF& layout,
                           const StringFormat& format, const Brush& brush) {
    if (cr_ == nullptr || !font.IsOk() || !brush.IsOk())
        return Record(Result::WrongState);
    if (!Finite(layout) || layout.width < 0 || layout.height < 0) {
        return Record(Result::InvalidParameter);
    }
    PangoLayout* pl = TextLayout(Cr(cr_), text, font);
    if (pl == nullptr)
        return Record(Result::OutOfMemory);
    pango_layout_set_alignment(pl, ToPango(format.Align()));
    if (layout.width > 0) {
        // Pango aligns lines within this width, so x needs no shift later. A width of 100 is
        // passed as 102400. WORD_CHAR breaks inside a word when the word alone is too wide.
        pango_layout_set_width(pl, static_cast<int>(layout.width * PANGO_SCALE));
        pango_layout_set_wrap(pl, PANGO_WRAP_WORD_CHAR);
    }
    PangoRectangle logical;
    pango_layout_get_pixel_extents(pl, nullptr, &logical);
    double x = layout.x;
    if (layout.width <= 0) {
        // Without a width the text is placed around the point, as the alignment says.
        if (format.Align() == StringAlignment::Center)
            x -= logical.width / 2.0;
        if (format.Align() == StringAlignment::Far)
            x -= logical.width;
    }
    double y = layout.y;
    // A box 50 high with text 20 high leaves 30, so Center moves down by 15 and Far by 30. Text
    // taller than the box makes this negative: at height 0 Center starts 10 above the point, which
    // centres the text on it.
    const double free = layout.height - logical.height;
    if (format.LineAlign() == StringAlignment::Center)
        y += free / 2.0;
    if (format.LineAlign() == StringAlignment::Far)
        y += free;

    cairo_save(Cr(cr_));
    // Text that does not fit is cut off at the box. With a zero side the clip would be empty and
    // hide everything, so it is left out.
    if (layout.width > 0 && layout.height > 0) {
        cairo_rectangle(Cr(cr_), layout.x, layout.y, layout.width, layout.height);
        cairo_clip(Cr(cr_));
    }
    cairo_set_source(Cr(cr_), Pattern(brush.Native()));
    // Pango draws the layout with its top left corner at the current point, not its baseline,
    // which is why y could be worked out from the box alone.
    cairo_move_to(Cr(cr_), x, y);
    pango_cairo_show_layout(Cr(cr_), pl);
    cairo_restore(Cr(cr_));
    g_object_unref(pl);
    if (display_ != nullptr)
        XFlush(Dpy(display_));
    return Result::Ok;
}

}  // namespace canvas
