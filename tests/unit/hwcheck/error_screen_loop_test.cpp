// The error screen drawn on an off-screen bitmap standing in for the window, with a clock
// and a stop flag of the test's own.

#include "hwcheck/error_screen_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr canvas::Argb kRed = 0xFFFF0000u;    // the error picture
constexpr canvas::Argb kGreen = 0xFF00FF00u;  // the logo
constexpr canvas::Argb kBlack = 0xFF000000u;
constexpr canvas::Argb kUntouched = 0x00000000u;  // a fresh bitmap is transparent

std::unique_ptr<canvas::Bitmap> SolidPicture(int width, int height, canvas::Argb color) {
    auto picture = std::make_unique<canvas::Bitmap>(canvas::Bitmap::Create(width, height));
    canvas::Surface surface = canvas::Surface::ForBitmap(*picture);
    surface.Clear(color);
    return picture;
}

// Runs the error screen on a window bitmap; the clock hands out `times` one by one and sets
// the stop flag when they are used up.
struct Harness {
    Harness(int width, int height) : window(canvas::Bitmap::Create(width, height)) {
        inputs.width = static_cast<float>(width);
        inputs.height = static_cast<float>(height);
        inputs.readLanguage = [this](std::uint32_t& value) {
            value = language;
            return languageReadable;
        };
        inputs.loadPicture = [this](const char* name) -> std::unique_ptr<canvas::Bitmap> {
            loaded.push_back(name);
            const std::string entry = name;
            if (entry == "Resource/logo.png") {
                return hasLogo ? SolidPicture(logoWidth, logoHeight, kGreen) : nullptr;
            }
            if (!hasPicture) {
                return nullptr;
            }
            if (!pictureDecodes) {
                return std::make_unique<canvas::Bitmap>();  // present but not a picture
            }
            return SolidPicture(800, 600, kRed);
        };
        inputs.createWindowSurface = [this] {
            ++surfacesMade;
            return canvas::Surface::ForBitmap(window);
        };
        inputs.now = [this] {
            if (redrawSeen != lastRedraw) {
                redrawSeen = lastRedraw;
                ++redraws;
            }
            if (next >= times.size()) {
                stop = true;
                return times.empty() ? 0.0 : times.back();
            }
            const double t = times[next++];
            if (next == times.size()) {
                stop = true;  // seen after this pass
            }
            return t;
        };
        inputs.stop = &stop;
        inputs.lastRedrawTime = &lastRedraw;
    }

    void Run() {
        redrawSeen = lastRedraw;
        RunErrorScreen(inputs);
        if (redrawSeen != lastRedraw) {
            ++redraws;
        }
    }

    canvas::Argb Pixel(int x, int y) const {
        canvas::Argb color = 0x12345678u;
        EXPECT_EQ(window.GetPixel(x, y, &color), canvas::Result::Ok);
        return color;
    }

    canvas::Bitmap window;
    ErrorScreenInputs inputs;
    std::atomic<bool> stop{false};
    double lastRedraw = 0.0;
    double redrawSeen = 0.0;
    int redraws = 0;
    std::vector<double> times = {1.0};
    size_t next = 0;
    std::uint32_t language = 0;
    bool languageReadable = true;
    bool hasPicture = true;
    bool pictureDecodes = true;
    bool hasLogo = true;
    int logoWidth = 160;
    int logoHeight = 40;
    std::vector<std::string> loaded;
    int surfacesMade = 0;
};

TEST(ErrorScreenLoop, FullLayoutPictureCentredOnBlackLogoLowerLeft) {
    Harness h(1024, 768);
    h.Run();
    ASSERT_EQ(h.redraws, 1);
    struct Probe {
        int x, y;
        canvas::Argb color;
    };
    const Probe probes[] = {
        {112, 84, kRed},    {911, 683, kRed},   {111, 84, kBlack},  {112, 83, kBlack},
        {912, 683, kBlack}, {512, 384, kRed},   {0, 0, kBlack},     {1023, 767, kBlack},
        {0, 728, kGreen},   {159, 767, kGreen}, {160, 767, kBlack}, {0, 727, kBlack},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(h.Pixel(p.x, p.y), p.color);
    }
}

// At 640 x 480 the picture is cropped on all sides and the logo lies over it.
TEST(ErrorScreenLoop, LogoDrawnOverCroppedPicture) {
    Harness h(640, 480);
    h.Run();
    EXPECT_EQ(h.Pixel(0, 0), kRed);
    EXPECT_EQ(h.Pixel(639, 0), kRed);
    EXPECT_EQ(h.Pixel(0, 440), kGreen);
    EXPECT_EQ(h.Pixel(160, 440), kRed);
}

// Below 640 x 480 only the reduced logo is drawn: at (43, 43.5), about 88.9 x 22.2.
TEST(ErrorScreenLoop, SmallLayoutShowsOnlyReducedLogo) {
    Harness h(152, 112);
    h.Run();
    EXPECT_EQ(h.Pixel(60, 55), kGreen);
    EXPECT_EQ(h.Pixel(44, 45), kGreen);
    EXPECT_EQ(h.Pixel(130, 64), kGreen);
    EXPECT_EQ(h.Pixel(42, 55), kBlack);
    EXPECT_EQ(h.Pixel(133, 55), kBlack);
    EXPECT_EQ(h.Pixel(60, 42), kBlack);
    EXPECT_EQ(h.Pixel(60, 67), kBlack);
    for (int y = 0; y < 112; y += 7) {
        for (int x = 0; x < 152; x += 7) {
            ASSERT_NE(h.Pixel(x, y), kRed) << x << "," << y;
        }
    }
}

TEST(ErrorScreenLoop, PictureOfTheLanguage) {
    struct Case {
        bool readable;
        std::uint32_t language;
        const char* picture;
    };
    const Case cases[] = {
        {true, 0, "Resource/EnglishErrorFone.png"},
        {true, 1, "Resource/RussianErrorFone.png"},
        {true, 3, "Resource/FranceErrorFone.png"},
        {true, 4, "Resource/SpannishErrorFone.png"},
        {true, 6, "Resource/JapanErrorFone.png"},
        {true, 7, "Resource/EnglishErrorFone.png"},
        {true, 0xFFFFFFFFu, "Resource/EnglishErrorFone.png"},
        {false, 6, "Resource/EnglishErrorFone.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        Harness h(200, 100);
        h.languageReadable = c.readable;
        h.language = c.language;
        h.Run();
        EXPECT_EQ(h.loaded, (std::vector<std::string>{c.picture, "Resource/logo.png"}));
    }
}

// A missing picture ends the error screen before any surface is made; nothing is drawn.
TEST(ErrorScreenLoop, MissingPictureReturnsAtOnce) {
    for (bool pictureMissing : {true, false}) {
        SCOPED_TRACE(pictureMissing ? "error picture missing" : "logo missing");
        Harness h(1024, 768);
        h.hasPicture = !pictureMissing;
        h.hasLogo = pictureMissing;
        h.times = {1.0, 2.0, 3.0};
        h.Run();
        EXPECT_EQ(h.loaded.size(), pictureMissing ? 1u : 2u);
        EXPECT_EQ(h.surfacesMade, 0);
        EXPECT_EQ(h.next, 0u);  // the clock was never read
        EXPECT_EQ(h.Pixel(512, 384), kUntouched);
    }
}

TEST(ErrorScreenLoop, UndecodablePictureLeavesBlackWithLogo) {
    Harness h(1024, 768);
    h.pictureDecodes = false;
    h.Run();
    EXPECT_EQ(h.Pixel(512, 384), kBlack);
    EXPECT_EQ(h.Pixel(10, 760), kGreen);
}

TEST(ErrorScreenLoop, StopAlreadySetLoadsPicturesAndDrawsNothing) {
    Harness h(1024, 768);
    h.stop = true;
    h.Run();
    EXPECT_EQ(h.loaded.size(), 2u);
    EXPECT_EQ(h.next, 0u);
    EXPECT_EQ(h.redraws, 0);
    EXPECT_EQ(h.Pixel(512, 384), kUntouched);
}

// A redraw needs strictly more than 0.01 s since the last one; the loop stops after the pass
// in which the flag was set.
TEST(ErrorScreenLoop, RedrawsSpacedMoreThanTenMilliseconds) {
    Harness h(320, 200);
    h.lastRedraw = 5.0;
    h.times = {5.005, 5.0101, 5.015, 5.0202, 5.025, 5.0303, 5.0304};
    h.Run();
    EXPECT_EQ(h.next, h.times.size());  // every pass read the clock once, none after the stop
    EXPECT_EQ(h.redraws, 3);            // at 5.0101, 5.0202 and 5.0303
    EXPECT_DOUBLE_EQ(h.lastRedraw, 5.0303);
}

// The last redraw time outlives a run: a second run right after draws nothing at first.
TEST(ErrorScreenLoop, LastRedrawTimeCarriesOverRuns) {
    Harness first(320, 200);
    first.times = {7.0};
    first.Run();
    ASSERT_DOUBLE_EQ(first.lastRedraw, 7.0);

    Harness second(320, 200);
    second.lastRedraw = first.lastRedraw;
    second.times = {7.004, 7.008};
    second.Run();
    EXPECT_EQ(second.redraws, 0);
    EXPECT_EQ(second.Pixel(10, 10), kUntouched);
}

// The error screen with a clock that only the sleeper moves, as a real idle loop would see
// it; the stop flag is set by another thread at `stopAt`.
struct IdleRun {
    IdleRun(Harness& h, double start, double stopAt) : clock(start), lastRedraw(h.lastRedraw) {
        h.inputs.now = [this, &h, stopAt] {
            ++clockReads;
            if (clock >= stopAt && stopSeenAt < 0) {
                stopSeenAt = clock;
                h.stop = true;
            }
            if (h.lastRedraw != lastRedraw) {
                lastRedraw = h.lastRedraw;
                ++redraws;
            }
            return clock;
        };
        h.inputs.sleep = [this](double seconds) {
            ++sleeps;
            longestSleep = std::max(longestSleep, seconds);
            clock += seconds;
        };
        h.inputs.windowDamaged = [this] {
            const bool d = damageAt >= 0 && clock >= damageAt;
            if (d) {
                damageAt = -1;
            }
            return d;
        };
    }
    // Redraws seen so far; Finish counts one in the last pass.
    int Finish(const Harness& h) { return redraws + (h.lastRedraw != lastRedraw ? 1 : 0); }

    double clock;
    double lastRedraw;
    double stopSeenAt = -1;
    int redraws = 0;
    double damageAt = -1;
    int clockReads = 0;
    int sleeps = 0;
    double longestSleep = 0;
};

// Idle, the loop sleeps between looks at the flag, never longer than 0.01 s at a time, and
// ends on the first look after the flag is set: within 0.01 s.
TEST(ErrorScreenLoop, SleepsAndEndsSoonAfterStop) {
    Harness h(320, 200);
    h.lastRedraw = 0.0;
    IdleRun run(h, 1.0, 3.0);
    h.Run();
    ASSERT_GE(run.stopSeenAt, 3.0);
    EXPECT_LE(run.clock - 3.0, kErrorScreenPollSeconds + 1e-9);
    EXPECT_LE(run.longestSleep, kErrorScreenPollSeconds);
    // Every pass but the redrawing ones sleeps: no spinning.
    EXPECT_GE(run.sleeps, run.clockReads - run.Finish(h) - 1);
    EXPECT_EQ(h.Pixel(10, 10), kBlack);
}

// A window nobody paints over is drawn at once and then refreshed once a second; an expose
// brings a redraw on the next pass, still no sooner than 0.01 s after the last one.
TEST(ErrorScreenLoop, RedrawsWhenShownPaintedOverOrOnceASecond) {
    Harness h(320, 200);
    h.lastRedraw = 0.0;
    IdleRun run(h, 10.0, 13.5);
    run.damageAt = 11.25;
    h.Run();
    // At 10.0 (first), 11.0 (refresh), about 11.25 (expose), then about 12.25 and 13.25.
    EXPECT_EQ(run.Finish(h), 5);
    EXPECT_EQ(h.Pixel(10, 10), kBlack);
}

}  // namespace
