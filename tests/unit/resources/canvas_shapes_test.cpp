// Filled shapes, the radial gradient, bold text and measuring, on both platforms' canvases:
// pixels where the operations say.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "draw2d/canvas.h"

namespace {

using canvas::Argb;
using canvas::Bitmap;
using canvas::Brush;
using canvas::Font;
using canvas::FontStyle;
using canvas::RectF;
using canvas::Result;
using canvas::Surface;

// Each test draws on a small bitmap cleared to white, then reads single pixels back and compares
// them with the geometry or colours it asked for. `White` pairs the bitmap with the surface that
// draws into it, and `Solid` supplies plain colours through the gradient brush. Tests flush the
// surface before reading pixels, so that drawing still queued has reached the bitmap. Anti-aliased
// results such as text and gradients are checked by bounds and comparisons, while shapes and
// scaled pictures are checked for exact colours.
constexpr Argb kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Both ends of the gradient have the same colour, so the result is uniform wherever the shape lies
// relative to the 1 by 1 gradient rectangle.
Brush Solid(Argb colour) {
    return Brush::LinearGradient({0, 0, 1, 1}, colour, colour,
                                 canvas::LinearGradientMode::Horizontal);
}

// A failed read is recorded with its coordinates and does not stop the test; the caller then goes
// on with the returned value.
Argb Pixel(const Bitmap& b, int x, int y) {
    Argb c = 0;
    EXPECT_EQ(b.GetPixel(x, y, &c), Result::Ok) << x << "," << y;
    return c;
}

// Shift 16 gives red, 8 green and 0 blue: for 0xFFFF0000, shift 16 gives 255 and shift 8 gives 0.
int Channel(Argb c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// Pixels clearly darker than white.
int Ink(const Bitmap& b) {
    // Green alone serves as the brightness, which is enough for black text on white. Faint edge
    // pixels of 128 or more are not counted.
    int ink = 0;
    for (unsigned y = 0; y < b.Height(); ++y)
        for (unsigned x = 0; x < b.Width(); ++x)
            ink += Channel(Pixel(b, static_cast<int>(x), static_cast<int>(y)), 8) < 128;
    return ink;
}

// The bitmap is declared before the surface, so it is destroyed after the surface that draws into
// it.
struct White {
    explicit White(int w, int h) : bitmap(Bitmap::Create(w, h)) {
        surface = Surface::ForBitmap(bitmap);
        EXPECT_EQ(surface.Clear(kWhite), Result::Ok);
    }
    Bitmap bitmap;
    Surface surface;
};

TEST(CanvasShapes, RectangleAndEllipseCoverWhatTheySay) {
    White c(40, 30);
    ASSERT_EQ(c.surface.FillRectangle(Solid(kRed), {2, 3, 10, 8}), Result::Ok);
    ASSERT_EQ(c.surface.FillEllipse(Solid(kBlue), {20, 4, 16, 20}), Result::Ok);
    ASSERT_EQ(c.surface.Flush(), Result::Ok);
    // The rectangle covers columns 2 to 11 and rows 3 to 10, so 11,10 is its last pixel while 12,3
    // and 2,11 lie just outside. The ellipse has its centre at 28,14 and radii 8 and 10: 28,5 and
    // 21,14 are just inside, and the corners 20,4 and 35,23 of its box stay white.
    const struct {
        int x, y;
        Argb colour;
    } expected[] = {
        {2, 3, kRed},    {11, 10, kRed},   {1, 3, kWhite},   {12, 3, kWhite},
        {2, 11, kWhite}, {28, 14, kBlue},  {28, 5, kBlue},   {21, 14, kBlue},
        {20, 4, kWhite}, {35, 23, kWhite}, {28, 25, kWhite}, {37, 14, kWhite},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Pixel(c.bitmap, e.x, e.y), e.colour) << e.x << "," << e.y;
}

TEST(CanvasShapes, RadialGradientRunsFromTheFocusToTheCircle) {
    White c(41, 41);
    const Brush glow = Brush::RadialGradient(20, 20, 20, 14, 14, 0xFFFFFFFF, 0xFF0000FF);
    ASSERT_TRUE(glow.IsOk());
    ASSERT_EQ(c.surface.FillEllipse(glow, {0, 0, 41, 41}), Result::Ok);
    ASSERT_EQ(c.surface.Flush(), Result::Ok);
    // White at the focus, blue near the circle, a blend between; red falls with the distance.
    const int focus = Channel(Pixel(c.bitmap, 14, 14), 16);
    // The three samples lie on the diagonal from the focus through the centre, which meets the
    // circle near 34,34. This one is a little over half way along, and 31,31 is about 84 percent,
    // where a linear blend leaves red near 40.
    const int halfway = Channel(Pixel(c.bitmap, 25, 25), 16);
    const int rim = Channel(Pixel(c.bitmap, 31, 31), 16);
    EXPECT_GE(focus, 230);
    EXPECT_LT(halfway, focus);
    EXPECT_GT(halfway, rim);
    EXPECT_LE(rim, 90);
    EXPECT_EQ(Channel(Pixel(c.bitmap, 31, 31), 0), 255);  // blue stays
    EXPECT_EQ(Pixel(c.bitmap, 1, 1), kWhite);             // outside the circle
}

TEST(CanvasShapes, RadialGradientRefusesAFocusOutsideOrNoCircle) {
    const float nan = std::nanf("");
    // In order: a focus 6 from the centre of a circle of radius 5, a zero radius, a negative
    // radius, a centre that is not a number, and an infinite focus.
    const struct {
        float cx, cy, radius, fx, fy;
    } bad[] = {{10, 10, 5, 16, 10},
               {10, 10, 0, 10, 10},
               {10, 10, -3, 10, 10},
               {nan, 10, 5, 10, 10},
               {10, 10, 5, 10, INFINITY}};
    for (const auto& b : bad) {
        const Brush brush = Brush::RadialGradient(b.cx, b.cy, b.radius, b.fx, b.fy, kRed, kBlue);
        EXPECT_FALSE(brush.IsOk());
        EXPECT_EQ(brush.LastResult(), Result::InvalidParameter);
    }
}

TEST(CanvasText, BoldTextHasMoreInkAndMeasuresWider) {
    White regular(300, 40), bold(300, 40);
    const Font plain("Arial", 14), heavy("Arial", 14, FontStyle::Bold);
    ASSERT_TRUE(plain.IsOk());
    ASSERT_TRUE(heavy.IsOk());
    canvas::StringFormat format;
    const RectF layout{0, 0, 300, 40};
    ASSERT_EQ(regular.surface.DrawString("Qoravex Blobs", plain, layout, format, Solid(0xFF000000)),
              Result::Ok);
    ASSERT_EQ(bold.surface.DrawString("Qoravex Blobs", heavy, layout, format, Solid(0xFF000000)),
              Result::Ok);
    regular.surface.Flush();
    bold.surface.Flush();
    // Bold must have over a tenth more ink. Multiplying before dividing keeps the integer
    // arithmetic from losing that tenth.
    EXPECT_GT(Ink(bold.bitmap), Ink(regular.bitmap) * 11 / 10);

    float plainWidth = 0, plainHeight = 0, heavyWidth = 0, heavyHeight = 0;
    ASSERT_EQ(regular.surface.MeasureString("Qoravex Blobs", plain, &plainWidth, &plainHeight),
              Result::Ok);
    ASSERT_EQ(regular.surface.MeasureString("Qoravex Blobs", heavy, &heavyWidth, &heavyHeight),
              Result::Ok);
    EXPECT_GT(plainWidth, 60);
    EXPECT_LT(plainWidth, 300);
    EXPECT_GT(plainHeight, 10);
    EXPECT_GT(heavyWidth, plainWidth);
    float longer = 0, height = 0;
    ASSERT_EQ(regular.surface.MeasureString("Qoravex Blobs Blobs", plain, &longer, &height),
              Result::Ok);
    EXPECT_GT(longer, plainWidth);
    // A null width is refused even though the height pointer is valid.
    EXPECT_EQ(regular.surface.MeasureString("x", plain, nullptr, &height),
              Result::InvalidParameter);
}

// A picture scaled into `dest` covers every pixel of it with its own colour, up to its last
// row and column, and nothing beside it: its edges do not blend with what lies under them.
TEST(CanvasPicture, ScaledPictureFillsItsWholeRectangleWithoutASeam) {
    constexpr Argb kGreen = 0xFF00C000;
    const struct {
        int width, height;
        RectF dest;
    } cases[] = {
        {5, 3, {0, 0, 5, 3}},          // its own size
        {460, 210, {3, 2, 480, 226}},  // enlarged, as the empty list's picture on the list
        {80, 60, {1, 4, 31, 17}},      // reduced, as an error picture on a small screen
        {7, 9, {2, 2, 2, 20}},         // narrowed and stretched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " into " +
                     std::to_string(c.dest.width) + "x" + std::to_string(c.dest.height));
        Bitmap picture = Bitmap::Create(c.width, c.height);
        ASSERT_EQ(Surface::ForBitmap(picture).Clear(kGreen), Result::Ok);
        // These are the first column and row past the picture: {3, 2, 480, 226} gives 483 and 228.
        // The target is two pixels larger each way, so that spill over the right and bottom edges
        // shows.
        const int right = static_cast<int>(c.dest.x + c.dest.width);
        const int bottom = static_cast<int>(c.dest.y + c.dest.height);
        White target(right + 2, bottom + 2);
        ASSERT_EQ(target.surface.DrawImage(picture, c.dest), Result::Ok);
        ASSERT_EQ(target.surface.Flush(), Result::Ok);
        int wrong = 0;
        for (int y = 0; y < bottom + 2; ++y) {
            for (int x = 0; x < right + 2; ++x) {
                const bool inside = x >= c.dest.x && x < right && y >= c.dest.y && y < bottom;
                const Argb got = Pixel(target.bitmap, x, y);
                // The count rises only on a mismatch, because && skips the increment otherwise.
                // The first three wrong pixels are printed, and the rest only add to the total.
                if (got != (inside ? kGreen : kWhite) && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A default-constructed brush or surface reports WrongState, not InvalidParameter, and the final
// pixel check shows that the refused fills left the bitmap untouched.
TEST(CanvasShapes, FailedObjectsDrawNothing) {
    White c(10, 10);
    EXPECT_EQ(c.surface.FillRectangle(Brush(), {0, 0, 10, 10}), Result::WrongState);
    EXPECT_EQ(c.surface.FillEllipse(Brush(), {0, 0, 10, 10}), Result::WrongState);
    Surface none;
    float w = 0, h = 0;
    EXPECT_EQ(none.FillRectangle(Solid(kRed), {0, 0, 10, 10}), Result::WrongState);
    EXPECT_EQ(none.MeasureString("x", Font("Arial", 10), &w, &h), Result::WrongState);
    EXPECT_EQ(Pixel(c.bitmap, 5, 5), kWhite);
}

}  // namespace
