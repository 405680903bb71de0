/*
 * Checks the three outcomes of painting an empty list: a picture chosen by language, a text hint
 * when the loader returns null, and nothing when it returns an empty bitmap. Most tests go through
 * Paint, which fills an in-memory bitmap with a marker colour, runs config::PaintEmptyList with
 * fake language and picture sources, and hands back the outcome, the requested entries and the
 * pixels. The last test calls the painter directly because it needs one set of inputs to serve two
 * paints.
 */
#include "config/empty_list_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using canvas::Argb;

// Both sizes exceed the 400 by 180 area allowed for the hint, which leaves a margin at the right
// and bottom where stray text would show up.
constexpr int kWidth = 460;
constexpr int kHeight = 210;
constexpr Argb kUntouched = 0xFF00FF00;  // what the list showed before the paint
constexpr Argb kRed = 0xFFFF0000;

// At 2 x 2 the picture is far smaller than the list, so red in the far corner can only come from
// stretching. One solid colour keeps the expected pixel exact whatever filter the scaling uses.
std::unique_ptr<canvas::Bitmap> SolidPicture(Argb color) {
    auto picture = std::make_unique<canvas::Bitmap>(canvas::Bitmap::Create(2, 2));
    canvas::Surface surface = canvas::Surface::ForBitmap(*picture);
    surface.Clear(color);
    surface.Flush();
    return picture;
}

struct Painted {
    config::EmptyListContent content;
    std::vector<std::string> loaded;  // entries asked for
    canvas::Bitmap list;
};

// Paints a kWidth x kHeight list whose language read gives `language` (or fails), and whose
// archive answers with `answer` for every entry.
template <typename Answer>
Painted Paint(std::optional<uint32_t> language, Answer answer) {
    Painted painted{config::EmptyListContent::Nothing, {}, canvas::Bitmap::Create(kWidth, kHeight)};
    canvas::Surface surface = canvas::Surface::ForBitmap(painted.list);
    surface.Clear(kUntouched);
    config::EmptyListInputs inputs;
    inputs.width = kWidth;
    inputs.height = kHeight;
    // A failed read returns false and leaves the caller's value unwritten, so the painter must go
    // by the result and not by the number.
    inputs.readLanguage = [language](uint32_t& value) {
        if (language) {
            value = *language;
        }
        return language.has_value();
    };
    // The name is copied into a string, so the record does not depend on the pointer's lifetime.
    // Capturing painted by reference works because the callback runs only inside the paint call
    // below, while painted is alive.
    inputs.loadPicture = [&painted, answer](const char* name) {
        painted.loaded.push_back(name);
        return answer();
    };
    inputs.hintFirst = "Add your images or photos here.";
    inputs.hintSecond = "Click Add or just drag and drop files to this window.";
    painted.content = config::PaintEmptyList(surface, inputs);
    surface.Flush();
    return painted;
}

// A failed read is recorded as a test failure but does not stop the caller, which then gets the
// initial 0 rather than an indeterminate value.
Argb Pixel(const canvas::Bitmap& bitmap, int x, int y) {
    Argb color = 0;
    EXPECT_EQ(bitmap.GetPixel(x, y, &color), canvas::Result::Ok);
    return color;
}

TEST(EmptyListPainter, PicturePerLanguageStretchedOverTheList) {
    const struct {
        std::optional<uint32_t> language;
        const char* entry;
    } cases[] = {
        {0, "Resource/ListBoxEnglishFone.png"},
        {1, "Resource/ListBoxRussianFone.png"},
        {2, "Resource/ListBoxGermanFone.png"},
        {3, "Resource/ListBoxFranceFone.png"},
        {4, "Resource/ListBoxSpannishFone.png"},
        {5, "Resource/ListBoxItalianFone.png"},
        {6, "Resource/ListBoxJapanFone.png"},
        {7, "Resource/ListBoxEnglishFone.png"},
        {0xFFFFFFFFu, "Resource/ListBoxEnglishFone.png"},   // -1 in the registry
        {std::nullopt, "Resource/ListBoxEnglishFone.png"},  // no value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Painted painted = Paint(c.language, [] { return SolidPicture(kRed); });
        EXPECT_EQ(painted.content, config::EmptyListContent::Picture);
        // Comparing the whole vector also proves that one paint asks for exactly one entry, with
        // no second attempt under another name.
        EXPECT_EQ(painted.loaded, std::vector<std::string>{c.entry});
        for (auto [x, y] :
             {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}}) {
            EXPECT_EQ(Pixel(painted.list, x, y), kRed) << x << "," << y;
        }
    }
}

TEST(EmptyListPainter, MissingPictureDrawsTheHintDarkBlueOnWhite) {
    // The null pointer stands for an entry that is not there. Language 1 shows that the localized
    // name is still tried first, and that no English picture is tried before the hint.
    Painted painted = Paint(1, [] { return std::unique_ptr<canvas::Bitmap>(); });
    EXPECT_EQ(painted.content, config::EmptyListContent::Hint);
    EXPECT_EQ(painted.loaded, std::vector<std::string>{"Resource/ListBoxRussianFone.png"});
    // White everywhere except the text, which sits in the fixed rectangles (at most 400 wide,
    // down to y 180) whatever the list's size.
    int textPixels = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Argb c = Pixel(painted.list, x, y);
            if (c == 0xFFFFFFFF) {
                continue;
            }
            // Every pixel that is not pure white counts as text, including one the painter missed:
            // the green marker has blue 0 and green 255, so it fails the channel checks below.
            ++textPixels;
            EXPECT_LT(x, 400);
            EXPECT_LT(y, 180);
            // Dark blue blended onto white: blue stays the strongest channel.
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            EXPECT_GE(b, r);
            EXPECT_GE(b, g);
            // Stops at the first bad pixel, since a wrong background could otherwise report
            // failures for up to 460 x 210 = 96600 pixels.
            if (HasFailure()) {
                return;
            }
        }
    }
    EXPECT_GT(textPixels, 500) << "both texts are drawn";
    // The darkest text pixel is the brush colour over white: 0xDC000040 gives about (35,35,90).
    EXPECT_EQ(Pixel(painted.list, kWidth - 1, kHeight - 1), 0xFFFFFFFFu);
}

TEST(EmptyListPainter, UndecodableEntryDrawsNothing) {
    // Unlike the missing picture, this is a non-null pointer to a bitmap without content. The
    // painter must tell the two apart: null gives the hint, while this leaves even the background
    // unpainted.
    Painted painted = Paint(0, [] { return std::make_unique<canvas::Bitmap>(); });
    EXPECT_EQ(painted.content, config::EmptyListContent::Nothing);
    EXPECT_EQ(Pixel(painted.list, 0, 0), kUntouched);
    EXPECT_EQ(Pixel(painted.list, kWidth / 2, 20), kUntouched);
}

TEST(EmptyListPainter, FetchesPictureAndLanguageOnEveryPaint) {
    int languageReads = 0;
    canvas::Bitmap list = canvas::Bitmap::Create(10, 10);
    canvas::Surface surface = canvas::Surface::ForBitmap(list);
    config::EmptyListInputs inputs;
    inputs.width = 10;
    inputs.height = 10;
    int loads = 0;
    inputs.readLanguage = [&](uint32_t& value) {
        // The post-increment yields 0 for the first paint and 1 for the second. A painter that
        // remembered the language would ask for the English entry twice and fail the check on
        // names.
        value = static_cast<uint32_t>(languageReads++);  // English, then Russian
        return true;
    };
    std::vector<std::string> names;
    inputs.loadPicture = [&](const char* name) {
        ++loads;
        names.push_back(name);
        return SolidPicture(kRed);
    };
    config::PaintEmptyList(surface, inputs);
    config::PaintEmptyList(surface, inputs);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Resource/ListBoxEnglishFone.png",
                                               "Resource/ListBoxRussianFone.png"}));
}

}  // namespace
