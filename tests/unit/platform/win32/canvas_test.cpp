// The GDI+ canvas: pictures drawn unscaled where the caller asks for their own size, text in
// Latin, Cyrillic and Japanese with the fonts the program names, and a font that always exists.

#include <gtest/gtest.h>

#include "draw2d/canvas.h"
#include "platform/win32/font_fallback.h"
#include "support/win32/scratch.h"

namespace {

using namespace win32test;
using canvas::Argb;

constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kBlack = 0xFF000000;

// Pixels of `bitmap` that are clearly darker than white.
int DarkPixels(const canvas::Bitmap& bitmap) {
    int dark = 0;
    for (unsigned y = 0; y < bitmap.Height(); ++y) {
        for (unsigned x = 0; x < bitmap.Width(); ++x) {
            Argb c = 0;
            bitmap.GetPixel(static_cast<int>(x), static_cast<int>(y), &c);
            if (((c >> 8) & 0xFF) < 128)
                ++dark;
        }
    }
    return dark;
}

int DrawText(const std::string& text, const char* family) {
    canvas::Bitmap bitmap = canvas::Bitmap::Create(400, 60);
    canvas::Surface surface = canvas::Surface::ForBitmap(bitmap);
    EXPECT_EQ(surface.SetPageUnitPixel(), canvas::Result::Ok);
    EXPECT_EQ(surface.Clear(kWhite), canvas::Result::Ok);
    canvas::Font font(family, 16);
    EXPECT_TRUE(font.IsOk());
    canvas::Brush brush = canvas::Brush::LinearGradient({0, 0, 400, 400}, kBlack, kBlack,
                                                        canvas::LinearGradientMode::Horizontal);
    canvas::StringFormat format;
    format.SetAlign(canvas::StringAlignment::Center);
    format.SetLineAlign(canvas::StringAlignment::Center);
    EXPECT_EQ(surface.DrawString(text, font, {0, 0, 400, 60}, format, brush), canvas::Result::Ok);
    surface.Flush();
    surface = canvas::Surface();
    return DarkPixels(bitmap);
}

// The empty list's hint and the fps text: every script draws ink with each named family.
TEST(Canvas, TextDrawsInLatinCyrillicAndJapanese) {
    const char* texts[] = {
        "Add your images or photos here.",
        "Добавьте сюда свои картинки",
        "ここに画像や写真を追加してください",
    };
    for (const char* family : {"Tahoma", "Arial"}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(family) + ": " + text);
            EXPECT_GT(DrawText(text, family), 100);
        }
    }
}

// A family that is not installed falls back to one that is: the text still draws.
TEST(Canvas, MissingFamilyFallsBackToOneThatExists) {
    canvas::Font font("No Such Family 4711", 12);
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.LastResult(), canvas::Result::FontFamilyNotFound);
    EXPECT_FALSE(font.Family().empty());
    EXPECT_GT(DrawText("Blobs", "No Such Family 4711"), 20);

    canvas::Font tahoma("Tahoma", 12);
    EXPECT_EQ(tahoma.LastResult(), canvas::Result::Ok);
}

// Japanese asked of a font without it is drawn with a family that has it: not as boxes.
TEST(Canvas, CharactersTheFontLacksUseAFamilyThatHasThem) {
    using platform::win32::FontFallback;
    const std::wstring japanese = L"\u3053\u3053\u306B\u753B\u50CF";
    if (FontFallback::Covers(L"Arial", japanese))
        GTEST_SKIP() << "Arial has Japanese here";
    canvas::Font arial("Arial", 12);
    FontFallback::Substitute substitute(static_cast<Gdiplus::GpFont*>(arial.Native()), japanese);
    EXPECT_NE(substitute.Font(), arial.Native());
    FontFallback::Substitute latin(static_cast<Gdiplus::GpFont*>(arial.Native()), L"Blobs");
    EXPECT_EQ(latin.Font(), arial.Native());
}

// A picture drawn into a rectangle of its own pixel size shows unscaled; a source rectangle
// lands at its point; an off-screen bitmap composes and copies pixel for pixel.
TEST(Canvas, PicturesDrawUnscaledAtTheirOwnSize) {
    const std::string bytes = ReadAll(Fixture("q.png"));
    canvas::Bitmap picture = canvas::Bitmap::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(picture.IsOk());

    canvas::Bitmap target = canvas::Bitmap::Create(100, 80);
    canvas::Surface surface = canvas::Surface::ForBitmap(target);
    surface.SetPageUnitPixel();
    surface.Clear(kBlack);
    canvas::Bitmap offscreen = canvas::Bitmap::CreateCompatible(100, 80, surface);
    {
        canvas::Surface composition = canvas::Surface::ForBitmap(offscreen);
        composition.SetPageUnitPixel();
        composition.Clear(kBlack);
        EXPECT_EQ(composition.DrawImage(picture, {10, 20, 64, 48}), canvas::Result::Ok);
        // The white quadrant's top-left pixel, alone, at (90, 5).
        EXPECT_EQ(composition.DrawImage(picture, 90, 5, 32, 24, 1, 1), canvas::Result::Ok);
    }
    EXPECT_EQ(surface.DrawImage(offscreen, {0, 0, 100, 80}), canvas::Result::Ok);
    surface.Flush();
    surface = canvas::Surface();

    const struct {
        int x, y;
        Argb color;
    } pixels[] = {
        {10, 20, 0xFFFF0000}, {41, 43, 0xFFFF0000}, {42, 20, 0xFF00FF00}, {73, 43, 0xFF00FF00},
        {10, 44, 0xFF0000FF}, {73, 67, 0xFFFFFFFF}, {9, 20, kBlack},      {74, 67, kBlack},
        {10, 68, kBlack},     {90, 5, kWhite},      {91, 5, kBlack},      {90, 6, kBlack},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        Argb c = 0;
        ASSERT_EQ(target.GetPixel(p.x, p.y, &c), canvas::Result::Ok);
        EXPECT_EQ(c, p.color);
    }
}

// Objects that could not be made answer every call with an error and draw nothing.
TEST(Canvas, FailedObjectsReportErrors) {
    canvas::Bitmap none;
    EXPECT_FALSE(none.IsOk());
    EXPECT_EQ(none.Width(), 0u);
    canvas::Surface onNothing = canvas::Surface::ForBitmap(none);
    EXPECT_FALSE(onNothing.IsOk());
    EXPECT_EQ(onNothing.Clear(kBlack), canvas::Result::WrongState);

    canvas::Bitmap target = canvas::Bitmap::Create(4, 4);
    canvas::Surface surface = canvas::Surface::ForBitmap(target);
    EXPECT_EQ(surface.DrawImage(none, {0, 0, 4, 4}), canvas::Result::WrongState);
    EXPECT_EQ(surface.LastResult(), canvas::Result::WrongState);
    Argb c = 1;
    EXPECT_EQ(target.GetPixel(4, 0, &c), canvas::Result::InvalidParameter);
    EXPECT_FALSE(canvas::Bitmap::Create(0, 10).IsOk());
    EXPECT_FALSE(canvas::Surface::ForWindow(nullptr, 0).IsOk());
}

}  // namespace
