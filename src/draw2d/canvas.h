#pragma once

// The 2-D drawing layer: pictures decoded from bytes, off-screen bitmaps, drawing surfaces on
// windows, bitmaps and the toolkit's drawing contexts, and text. Implemented per platform:
// over cairo, pango and gdk-pixbuf on Linux, over GDI+ on Windows. Native handles are opaque
// here; each implementation knows their types.
//
// Every operation returns a Result and never throws. An object that could not be made is still
// an object, in a failed state: it reports a size of 0, and every call on it (or with it)
// returns an error and draws nothing. Each object keeps the last error it met (LastResult).
// Objects are movable values; each owns its native handles and releases them when destroyed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace canvas {

enum class Result {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    WrongState = 8,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
};

// A colour as 0xAARRGGBB.
using Argb = uint32_t;

struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
};

class Surface;

// A picture decoded from bytes, or an off-screen bitmap made for a surface.
class Bitmap {
  public:
    Bitmap() = default;  // failed (WrongState)
    ~Bitmap();
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Decodes PNG, JPEG, BMP, GIF or TIFF bytes. The bytes are not kept. A failed decode gives
    // a failed bitmap with UnknownImageFormat.
    static Bitmap FromBytes(const void* data, size_t size);

    // An off-screen bitmap of width x height pixels that copies fast to `surface` (an X
    // pixmap for a window surface, an image in memory otherwise), cleared to transparent.
    static Bitmap CreateCompatible(int width, int height, const Surface& surface);

    // An empty in-memory bitmap (transparent), for drawing that is not bound to a window.
    static Bitmap Create(int width, int height);

    bool IsOk() const { return surface_ != nullptr; }
    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }
    Result LastResult() const { return last_result_; }

    // Reads one pixel as straight (not premultiplied) ARGB.
    Result GetPixel(int x, int y, Argb* color) const;

    // cairo_surface_t* on Linux, GpBitmap* on Windows.
    void* Native() const { return surface_; }

  private:
    friend class Surface;
    Result Fail(Result r) const;
    // Takes ownership of a new native bitmap of width x height; a failed one gives OutOfMemory.
    static Bitmap Adopt(void* surface, int width, int height);

    void* surface_ = nullptr;
    unsigned width_ = 0, height_ = 0;
    mutable Result last_result_ = Result::WrongState;
};

enum class FontStyle { Regular = 0, Bold = 1 };

// A font by family, size in points and style (regular unless asked). When the family is not
// installed, the generic sans-serif family is used instead, and where that is missing too (a
// Windows installation without it, Wine) the first family of a fixed list that exists, then any
// installed family: text is never left undrawn for want of a font.
class Font {
  public:
    Font() = default;  // failed
    Font(std::string_view family, float points, FontStyle style = FontStyle::Regular);
    ~Font();
    Font(Font&& other) noexcept;
    Font& operator=(Font&& other) noexcept;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool IsOk() const { return description_ != nullptr; }
    // The family actually used: the one asked for, or the sans-serif family.
    const std::string& Family() const { return family_; }
    // FontFamilyNotFound when the sans-serif family had to stand in.
    Result LastResult() const { return last_result_; }
    // PangoFontDescription* on Linux, GpFont* on Windows.
    void* Native() const { return description_; }

  private:
    void* description_ = nullptr;
    std::string family_;
    Result last_result_ = Result::WrongState;
};

enum class StringAlignment { Near = 0, Center = 1, Far = 2 };

class StringFormat {
  public:
    Result SetAlign(StringAlignment a);
    Result SetLineAlign(StringAlignment a);
    StringAlignment Align() const { return align_; }
    StringAlignment LineAlign() const { return line_align_; }

  private:
    StringAlignment align_ = StringAlignment::Near;
    StringAlignment line_align_ = StringAlignment::Near;
};

enum class LinearGradientMode {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3
};

// A linear gradient from `color1` to `color2` across `rect`, repeated (tiled) beyond it; or a
// radial one within a circle.
class Brush {
  public:
    Brush() = default;  // failed
    static Brush LinearGradient(const RectF& rect, Argb color1, Argb color2,
                                LinearGradientMode mode);
    // Within the circle of `radius` around (cx, cy): `centre` at the focus (fx, fy), which lies
    // inside the circle, blending along each ray from the focus to `edge` at the circle.
    // Outside the circle nothing is painted.
    static Brush RadialGradient(float cx, float cy, float radius, float fx, float fy, Argb centre,
                                Argb edge);
    ~Brush();
    Brush(Brush&& other) noexcept;
    Brush& operator=(Brush&& other) noexcept;
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    bool IsOk() const { return pattern_ != nullptr; }
    Result LastResult() const { return last_result_; }
    // cairo_pattern_t* on Linux, GpBrush* (a line or path gradient) on Windows.
    void* Native() const { return pattern_; }

  private:
    void* pattern_ = nullptr;
    Result last_result_ = Result::WrongState;
};

// A drawing surface. Coordinates are pixels.
class Surface {
  public:
    Surface() = default;  // failed
    ~Surface();
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // A surface on a window (an X11 window drawn through `display`, the calling thread's own
    // connection; an HWND on Windows, where `display` is not used). Its size is the window's
    // size when made.
    static Surface ForWindow(void* display, std::uintptr_t window);
    // A surface on the toolkit's drawing context of a control being painted: a cairo_t* (a
    // GTK widget's, which it references) on Linux, an HDC on Windows.
    static Surface ForContext(void* context);
    // The surface of a bitmap; the bitmap must outlive it.
    static Surface ForBitmap(Bitmap& bitmap);

    bool IsOk() const { return cr_ != nullptr; }
    Result LastResult() const { return last_result_; }

    // Pixels are the only unit; this confirms it.
    Result SetPageUnitPixel();
    // Sends everything drawn so far on its way to the window or bitmap.
    Result Flush();
    // Replaces every pixel with `color` (on a borrowed cairo context: within its clip).
    Result Clear(Argb color);
    // The whole picture scaled to fill `dest`.
    Result DrawImage(const Bitmap& image, const RectF& dest);
    // The source rectangle of the picture, unscaled, with its top-left corner at (x, y).
    Result DrawImage(const Bitmap& image, int x, int y, int src_x, int src_y, int src_width,
                     int src_height);
    // The rectangle, and the ellipse within the rectangle, painted with `brush`.
    Result FillRectangle(const Brush& brush, const RectF& rect);
    Result FillEllipse(const Brush& brush, const RectF& bounds);
    // UTF-8 text laid out in `layout` (wrapped at its width, clipped to it), aligned by
    // `format`, painted with `brush`. Where the font lacks a character of the text (Wine's
    // GDI+ has no fallback of its own), a family that has them all is used instead.
    Result DrawString(std::string_view text, const Font& font, const RectF& layout,
                      const StringFormat& format, const Brush& brush);

    // The size of `text` in `font` on one line (no wrapping), in pixels.
    Result MeasureString(std::string_view text, const Font& font, float* width, float* height);

    // cairo_t* on Linux, GpGraphics* on Windows.
    void* Native() const { return cr_; }

  private:
    friend class Bitmap;
    Result Record(Result r);

    void* cr_ = nullptr;
    void* display_ = nullptr;  // Linux: set for window surfaces, which flush to the X server
    Result last_result_ = Result::WrongState;
};

}  // namespace canvas
