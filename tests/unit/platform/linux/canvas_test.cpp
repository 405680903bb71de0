// The canvas on off-screen bitmaps: pixels where the operations say.

#include "draw2d/canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "unit/resources/fixture.h"

namespace {

using canvas::Argb;
using canvas::Bitmap;
using canvas::Brush;
using canvas::Font;
using canvas::LinearGradientMode;
using canvas::RectF;
using canvas::Result;
using canvas::StringAlignment;
using canvas::StringFormat;
using canvas::Surface;

constexpr Argb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
// The four quadrant colours and white are fully opaque, so storing them premultiplied loses
// nothing and tests can compare them exactly. White is none of the quadrant colours, so as a
// background it lets InkBox see all four.
constexpr Argb kWhite = 0xFFFFFFFF;

// A PNG of w x h pixels whose four quadrants are red, green (top), blue, yellow (bottom).
std::vector<uint8_t> QuadrantPng(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    const Argb colours[4] = {kRed, kGreen, kBlue, kYellow};
    for (int q = 0; q < 4; ++q) {
        const Argb c = colours[q];
        cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                             (c & 255) / 255.0);
        // q % 2 picks the column and q / 2 the row: q = 2 on an 8 x 6 picture fills from (0, 3), 4
        // wide and 3 high. The divisions truncate, so an odd width or height would leave its last
        // column or row transparent; callers pass even sizes.
        cairo_rectangle(cr, (q % 2) * w / 2, (q / 2) * h / 2, w / 2, h / 2);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    // Cairo may hand over the PNG in several pieces, so the callback appends. It has to be a plain
    // function pointer, so the lambda captures nothing and reaches the vector through the closure
    // argument.
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<uint8_t>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);
    return png;
}

Argb Pixel(const Bitmap& b, int x, int y) {
    // A failed read is recorded as a test failure with its coordinates, but the caller carries on
    // with the returned value.
    Argb c = 0;
    EXPECT_EQ(b.GetPixel(x, y, &c), Result::Ok) << x << "," << y;
    return c;
}

// Bounding box of the pixels that differ from `background`: {x0, y0, x1, y1}, or all -1.
std::array<int, 4> InkBox(const Bitmap& b, Argb background) {
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (int y = 0; y < static_cast<int>(b.Height()); ++y) {
        for (int x = 0; x < static_cast<int>(b.Width()); ++x) {
            if (Pixel(b, x, y) == background)
                continue;
            // The first differing pixel replaces the -1 markers; otherwise the minimums below
            // would stay at -1. Both corners are inclusive, so ink 40 pixels wide starting at x =
            // 10 ends at 49.
            if (box[0] < 0)
                box = {x, y, x, y};
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
    }
    return box;
}

struct Canvas {
    explicit Canvas(int w, int h, Argb background = kWhite) : bitmap(Bitmap::Create(w, h)) {
        surface = Surface::ForBitmap(bitmap);
        EXPECT_EQ(surface.Clear(background), Result::Ok);
    }
    // The bitmap is declared before the surface that draws on it, so it is built first and
    // destroyed last.
    Bitmap bitmap;
    Surface surface;
};

TEST(CanvasClear, SetsEveryPixelToTheColourExactly) {
    for (Argb colour :
         {0xFF000000u, 0xFFFFFFFFu, kRed, kGreen, kBlue, 0xFF123456u, 0xFF000040u, 0x00000000u}) {
        SCOPED_TRACE(colour);
        // The grey start differs from the tested colours, so a Clear that did nothing would be
        // noticed.
        Canvas c(7, 5, 0xFF808080);
        ASSERT_EQ(c.surface.Clear(colour), Result::Ok);
        // Two opposite corners and the middle of the 7 x 5 bitmap stand for the whole.
        for (auto [x, y] : {std::pair{0, 0}, {6, 4}, {3, 2}})
            EXPECT_EQ(Pixel(c.bitmap, x, y), colour);
    }
    // Translucent colours are kept premultiplied, so each channel comes back within one step.
    Canvas c(2, 2);
    // Alpha 0xDC is 220, so blue 64 is stored as about 64 * 220 / 255 = 55. Dividing back gives 55
    // * 255 / 220 = 63.75, which is 63 or 64 depending on rounding.
    ASSERT_EQ(c.surface.Clear(0xDC000040), Result::Ok);
    const Argb p = Pixel(c.bitmap, 1, 1);
    EXPECT_EQ(p >> 24, 0xDCu);
    EXPECT_EQ(p & 0x00FFFF00, 0u);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x40, 1);
}

TEST(CanvasPicture, DecodesPngFromBytes) {
    const std::vector<uint8_t> png = QuadrantPng(8, 6);
    const Bitmap picture = Bitmap::FromBytes(png.data(), png.size());
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.Width(), 8u);
    EXPECT_EQ(picture.Height(), 6u);
    EXPECT_EQ(Pixel(picture, 0, 0), kRed);
    EXPECT_EQ(Pixel(picture, 7, 5), kYellow);
}

TEST(CanvasPicture, BytesThatAreNoPictureGiveAFailedPictureThatDrawsNothing) {
    const std::vector<uint8_t> png = QuadrantPng(8, 6);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"text", fixture::Bytes("this is not a picture")},
        {"empty", {}},
        {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the empty case data() may be null with a size of 0. The truncated case still begins
        // with a valid PNG signature, so recognising the format is not enough to succeed.
        const Bitmap picture = Bitmap::FromBytes(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(picture.IsOk());
        EXPECT_EQ(picture.Width(), 0u);
        EXPECT_EQ(picture.Height(), 0u);
        EXPECT_NE(picture.LastResult(), Result::Ok);
        Canvas canvas(4, 4);
        // Both forms of DrawImage, scaling into a rectangle and copying a pixel rectangle, must
        // refuse the failed picture. InkBox then gives -1 because no pixel left the white
        // background.
        EXPECT_NE(canvas.surface.DrawImage(picture, RectF{0, 0, 4, 4}), Result::Ok);
        EXPECT_NE(canvas.surface.DrawImage(picture, 0, 0, 0, 0, 4, 4), Result::Ok);
        EXPECT_EQ(InkBox(canvas.bitmap, kWhite)[0], -1);
    }
}

TEST(CanvasDrawImage, PictureScaledIntoARectangleFillsExactlyIt) {
    const std::vector<uint8_t> png = QuadrantPng(4, 4);
    const Bitmap picture = Bitmap::FromBytes(png.data(), png.size());
    Canvas c(100, 100);
    ASSERT_EQ(c.surface.DrawImage(picture, RectF{10, 20, 40, 60}), Result::Ok);
    // The last column is 10 + 40 - 1 = 49 and the last row 20 + 60 - 1 = 79, so the scaled edges
    // may neither spill over nor fall short.
    EXPECT_EQ(InkBox(c.bitmap, kWhite), (std::array<int, 4>{10, 20, 49, 79}));
    // Each quadrant is scaled to 20 x 30; away from the seams the colours are pure.
    EXPECT_EQ(Pixel(c.bitmap, 12, 22), kRed);
    EXPECT_EQ(Pixel(c.bitmap, 47, 22), kGreen);
    EXPECT_EQ(Pixel(c.bitmap, 12, 77), kBlue);
    EXPECT_EQ(Pixel(c.bitmap, 47, 77), kYellow);
}

TEST(CanvasDrawImage, AtItsOwnSizeThePictureIsCopiedUnscaled) {
    const std::vector<uint8_t> png = QuadrantPng(6, 4);
    const Bitmap picture = Bitmap::FromBytes(png.data(), png.size());
    Canvas c(20, 20);
    ASSERT_EQ(c.surface.DrawImage(picture, RectF{5, 3, 6, 4}), Result::Ok);
    // Comparing pixel by pixel, including beside the quadrant seams, would reveal smoothing that
    // the bounding box alone cannot show.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Pixel(c.bitmap, 5 + x, 3 + y), Pixel(picture, x, y));
    }
    EXPECT_EQ(InkBox(c.bitmap, kWhite), (std::array<int, 4>{5, 3, 10, 6}));
}

TEST(CanvasDrawImage, PixelRectangleAtAPoint) {
    const std::vector<uint8_t> png = QuadrantPng(4, 4);
    const Bitmap picture = Bitmap::FromBytes(png.data(), png.size());
    Canvas c(10, 10);
    // The bottom-right 2 x 2 quadrant (yellow) at (7, 1).
    ASSERT_EQ(c.surface.DrawImage(picture, 7, 1, 2, 2, 2, 2), Result::Ok);
    // The arguments are the target point (7, 1), the source corner (2, 2) and the size 2 x 2, so
    // the ink ends at 7 + 2 - 1 = 8 and 1 + 2 - 1 = 2.
    EXPECT_EQ(InkBox(c.bitmap, kWhite), (std::array<int, 4>{7, 1, 8, 2}));
    EXPECT_EQ(Pixel(c.bitmap, 7, 1), kYellow);
    EXPECT_EQ(Pixel(c.bitmap, 8, 2), kYellow);
}

// Off-screen composition, then one copy to the target, as the error screen and list do.
TEST(CanvasBitmap, CompatibleBitmapComposesOffScreenAndCopiesOver) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 20);
    cairo_t* cr = cairo_create(target);
    Surface window = Surface::ForContext(cr);  // as a GTK widget hands its context over
    cairo_destroy(cr);                         // the surface keeps its own reference
    ASSERT_TRUE(window.IsOk());
    Bitmap back = Bitmap::CreateCompatible(30, 20, window);
    ASSERT_TRUE(back.IsOk());
    {
        // The inner scope ends the off-screen surface before its bitmap is used as a picture.
        Surface off = Surface::ForBitmap(back);
        EXPECT_EQ(off.Clear(kBlue), Result::Ok);
    }
    EXPECT_EQ(window.SetPageUnitPixel(), Result::Ok);
    EXPECT_EQ(window.DrawImage(back, RectF{0, 0, 30, 20}), Result::Ok);
    // The pixels of the target are read straight from memory below, so drawing still pending has
    // to be flushed first.
    EXPECT_EQ(window.Flush(), Result::Ok);
    // CAIRO_FORMAT_ARGB32 keeps a pixel as a native 32-bit word with alpha in the top byte, so an
    // opaque pixel compares directly with an Argb value.
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target));
    EXPECT_EQ(data[0], kBlue);
    // The stride counts bytes and the index counts 32-bit words, hence the division by 4. Row 19,
    // column 29 is the last pixel of the 30 x 20 target.
    EXPECT_EQ(data[19 * cairo_image_surface_get_stride(target) / 4 + 29], kBlue);
    cairo_surface_destroy(target);
}

// A GTK widget's context comes translated to the widget and clipped to it; drawing stays there.
TEST(CanvasBitmap, BorrowedContextKeepsItsOriginAndClip) {
    Bitmap window = Bitmap::Create(40, 30);
    Surface(Surface::ForBitmap(window)).Clear(kWhite);
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(window.Native()));
    // The translation comes before the clip, so the clip rectangle is in widget coordinates: 20 x
    // 15 at (0, 0) covers window columns 10 to 29 and rows 5 to 19.
    cairo_translate(cr, 10, 5);
    cairo_rectangle(cr, 0, 0, 20, 15);
    cairo_clip(cr);
    Surface widget = Surface::ForContext(cr);
    cairo_destroy(cr);
    ASSERT_EQ(widget.Clear(kBlue), Result::Ok);
    const std::vector<uint8_t> png = QuadrantPng(2, 2);
    const Bitmap picture = Bitmap::FromBytes(png.data(), png.size());
    // This copies just the red top-left pixel to the widget's origin, which is (10, 5) in the
    // window. Its neighbour at (11, 5) must keep the blue from Clear.
    ASSERT_EQ(widget.DrawImage(picture, 0, 0, 0, 0, 1, 1), Result::Ok);
    widget.Flush();
    // Red and blue both differ from white, so the box shows the full area touched; a Clear that
    // ignored the clip would give the whole 40 x 30 window.
    EXPECT_EQ(InkBox(window, kWhite), (std::array<int, 4>{10, 5, 29, 19}));
    EXPECT_EQ(Pixel(window, 10, 5), kRed);
    EXPECT_EQ(Pixel(window, 11, 5), kBlue);
}

TEST(CanvasFailedObjects, ReturnErrorsAndDrawNothing) {
    // A default-constructed surface has nothing to draw on. The picture, font, brush and format
    // below are built with ordinary arguments, so the refusals point to the surface.
    Surface failed;
    const std::vector<uint8_t> png = QuadrantPng(2, 2);
    const Bitmap picture = Bitmap::FromBytes(png.data(), png.size());
    Font font("sans-serif", 12);
    Brush brush =
        Brush::LinearGradient(RectF{0, 0, 10, 10}, kRed, kRed, LinearGradientMode::Horizontal);
    StringFormat format;
    EXPECT_NE(failed.Clear(kRed), Result::Ok);
    EXPECT_NE(failed.Flush(), Result::Ok);
    EXPECT_NE(failed.SetPageUnitPixel(), Result::Ok);
    EXPECT_NE(failed.DrawImage(picture, RectF{0, 0, 2, 2}), Result::Ok);
    EXPECT_NE(failed.DrawString("x", font, RectF{0, 0, 10, 10}, format, brush), Result::Ok);
    EXPECT_NE(failed.LastResult(), Result::Ok);
    EXPECT_FALSE(Bitmap::CreateCompatible(10, 10, failed).IsOk());
    EXPECT_FALSE(Surface::ForContext(nullptr).IsOk());
    EXPECT_FALSE(Surface::ForWindow(nullptr, 1).IsOk());

    Bitmap none;
    EXPECT_FALSE(Surface::ForBitmap(none).IsOk());
    EXPECT_FALSE(Bitmap::Create(0, 5).IsOk());
    // The vertical gradient runs along the height, which is 10 here, yet a rectangle without width
    // is still refused.
    EXPECT_FALSE(
        Brush::LinearGradient(RectF{0, 0, 0, 10}, kRed, kRed, LinearGradientMode::Vertical).IsOk());

    Canvas c(10, 10);
    // The font and the brush are replaced by a failed one in turn, on a working surface, so each
    // has to be checked on its own.
    EXPECT_NE(c.surface.DrawString("x", Font(), RectF{0, 0, 10, 10}, format, brush), Result::Ok);
    EXPECT_NE(c.surface.DrawString("x", font, RectF{0, 0, 10, 10}, format, Brush()), Result::Ok);
    EXPECT_EQ(InkBox(c.bitmap, kWhite)[0], -1);
}

// Text centred both ways sits in the middle of its rectangle, whatever its length.
TEST(CanvasText, CentredTextIsCentredInItsRectangle) {
    // Both ends of the gradient have the same colour, which makes the brush solid and lets the
    // text colour be compared exactly below.
    const Brush brush = Brush::LinearGradient(RectF{0, 0, 400, 400}, 0xFF000040, 0xFF000040,
                                              LinearGradientMode::BackwardDiagonal);
    Font font("sans-serif", 15);
    StringFormat format;
    ASSERT_EQ(format.SetAlign(StringAlignment::Center), Result::Ok);
    ASSERT_EQ(format.SetLineAlign(StringAlignment::Center), Result::Ok);
    const struct {
        const char* text;
        RectF rect;
    } cases[] = {
        {"Add your images or photos here.", RectF{0, 0, 400, 50}},
        {"OK", RectF{20, 30, 330, 150}},
        {"Click Add or just drag and drop files to this window.", RectF{20, 30, 330, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(420, 200);
        ASSERT_EQ(canvas.surface.DrawString(c.text, font, c.rect, format, brush), Result::Ok);
        const auto box = InkBox(canvas.bitmap, kWhite);
        ASSERT_GE(box[0], 0);
        EXPECT_GE(box[0], c.rect.x);
        EXPECT_LE(box[2], c.rect.x + c.rect.width);
        // The box is inclusive, so 1 is added to get the centre of the pixel span: ink from 150 to
        // 249 gives (150 + 249 + 1) / 2 = 200, the middle of a rectangle 400 wide at x = 0.
        EXPECT_NEAR((box[0] + box[2] + 1) / 2.0, c.rect.x + c.rect.width / 2, 2.0);
        // Glyph ink is not symmetric in its line (descenders), so allow a few pixels.
        EXPECT_NEAR((box[1] + box[3] + 1) / 2.0, c.rect.y + c.rect.height / 2, 4.0);
        // The brush's colour is what the text is painted with.
        bool solid = false;
        // Smoothed glyph edges blend with the white background, so one pixel of the exact colour
        // is enough and the search stops there.
        for (int y = box[1]; y <= box[3] && !solid; ++y) {
            for (int x = box[0]; x <= box[2] && !solid; ++x)
                solid = Pixel(canvas.bitmap, x, y) == 0xFF000040;
        }
        EXPECT_TRUE(solid);
    }
}

TEST(CanvasText, NearAlignedTextStartsAtTheLeftAndIsClippedToItsRectangle) {
    const Brush brush = Brush::LinearGradient(RectF{0, 0, 10, 10}, 0xFF000000, 0xFF000000,
                                              LinearGradientMode::Horizontal);
    Font font("sans-serif", 15);
    StringFormat format;
    Canvas c(300, 100);
    ASSERT_EQ(c.surface.DrawString("Wide text that overflows", font, RectF{10, 10, 60, 12}, format,
                                   brush),
              Result::Ok);
    // The rectangle spans columns 10 to 10 + 60 - 1 = 69 and rows 10 to 10 + 12 - 1 = 21. The left
    // edge may be up to 3 pixels further in, since a glyph need not start right at its origin.
    const auto box = InkBox(c.bitmap, kWhite);
    ASSERT_GE(box[0], 0);
    EXPECT_LE(box[0], 13);
    EXPECT_GE(box[0], 10);
    EXPECT_GE(box[1], 10);
    EXPECT_LE(box[2], 69);
    EXPECT_LE(box[3], 21);
}

TEST(CanvasFont, MissingFamilyFallsBackToSansSerif) {
    // A missing family still gives a usable font: IsOk stays true and only LastResult tells that
    // another family was substituted. A caller that treats LastResult as failure would reject a
    // font that can draw.
    Font missing("No Such Family Qoravex", 15);
    ASSERT_TRUE(missing.IsOk());
    EXPECT_EQ(missing.Family(), "sans-serif");
    EXPECT_EQ(missing.LastResult(), Result::FontFamilyNotFound);
    Font installed("DejaVu Sans", 15);  // fonts-dejavu-core
    EXPECT_EQ(installed.Family(), "DejaVu Sans");
    EXPECT_EQ(installed.LastResult(), Result::Ok);
    EXPECT_FALSE(Font("sans-serif", 0).IsOk());

    // Drawn text: the missing family looks exactly like sans-serif, and unlike a serif face.
    const Brush brush = Brush::LinearGradient(RectF{0, 0, 10, 10}, 0xFF000000, 0xFF000000,
                                              LinearGradientMode::Horizontal);
    StringFormat format;
    // Returns the pixels of a fresh canvas row by row, so comparing two results covers glyph
    // shapes as well as their positions.
    auto draw = [&](const Font& font) {
        Canvas c(200, 40);
        EXPECT_EQ(c.surface.DrawString("Tahoma 15 pt", font, RectF{0, 0, 200, 40}, format, brush),
                  Result::Ok);
        std::vector<Argb> pixels;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x)
                pixels.push_back(Pixel(c.bitmap, x, y));
        }
        return pixels;
    };
    EXPECT_EQ(draw(missing), draw(Font("sans-serif", 15)));
    // Without this counter-check, the equality above would also hold if no text were drawn or the
    // family had no effect.
    EXPECT_NE(draw(missing), draw(Font("DejaVu Serif", 15)));
}

TEST(CanvasBrush, GradientRunsBetweenItsColours) {
    // A wide bar of text-free fill is not an operation of its own, so paint a block glyph run.
    const Brush brush = Brush::LinearGradient(RectF{0, 0, 200, 10}, 0xFFFF0000, 0xFF0000FF,
                                              LinearGradientMode::Horizontal);
    ASSERT_TRUE(brush.IsOk());
    Canvas c(200, 40);
    Font font("DejaVu Sans", 30);
    StringFormat format;
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "\xE2\x96\x88";  // U+2588 FULL BLOCK
    ASSERT_EQ(c.surface.DrawString(text, font, RectF{0, 0, 200, 40}, format, brush), Result::Ok);
    const auto box = InkBox(c.bitmap, kWhite);
    ASSERT_GE(box[0], 0);
    // The middle row of the ink and points 2 pixels in from its ends keep the samples away from
    // blended glyph edges.
    const int y = (box[1] + box[3]) / 2;
    const Argb left = Pixel(c.bitmap, box[0] + 2, y), right = Pixel(c.bitmap, box[2] - 2, y);
    // The channels are compared with each other because the exact colour depends on where the
    // glyphs begin. At x = 2 of 200 the gradient has barely moved, leaving red near 252 and blue
    // near 3.
    EXPECT_GT((left >> 16) & 255, left & 255);    // reddish at the start
    EXPECT_GT(right & 255, (right >> 16) & 255);  // bluish further on
}

}  // namespace
