#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "blobs/fade_blend.h"
#include "blobs/frame.h"
#include "blobs/picture_fade.h"
#include "blobs/quads.h"
#include "blobs/user_textures.h"
#include "gfx/gfx.h"
#include "headless_device.h"
#include "support/debug_output.h"
#include "support/portable_test.h"
#include "support/scratch_log.h"
#include "support/test_pictures.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct Rgba {
    int r, g, b, a;
};

// Writes a PNG whose pixels come from colour(x, y).
template <typename ColourOf>
std::string WritePicture(const std::string& path, int width, int height, ColourOf colour) {
    const test_support::Picture picture =
        test_support::MakePicture(width, height, [&](unsigned x, unsigned y) {
            const Rgba c = colour(static_cast<int>(x), static_cast<int>(y));
            return test_support::Rgba8{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                                       static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.a)};
        });
    EXPECT_TRUE(test_support::WriteBytes(path, test_support::EncodePng(picture)));
    return path;
}

std::string WriteSolid(const std::string& path, Rgba c) {
    return WritePicture(path, 8, 8, [c](int, int) { return c; });
}

// The cross-fade's colour over black at `fade`: each quad adds its colour times itself and
// keeps the destination scaled by one minus its level.
std::array<double, 3> FadeColour(Rgba out, Rgba in, float fade) {
    const double go = FadeOutLevel(fade) / 255.0, gi = FadeInLevel(fade) / 255.0;
    auto channel = [&](int co, int ci) {
        const double so = co / 255.0 * go, si = ci / 255.0 * gi;
        return 255.0 * (si * si + so * so * (1.0 - gi));
    };
    return {channel(out.r, in.r), channel(out.g, in.g), channel(out.b, in.b)};
}

class PictureBackground : public gfx_test::HeadlessDevice {
  protected:
    void SetUp() override {
        dir_ = test_support::MakeTempFolder("picture_background_").string();
        OpenDevice(kWidth, kHeight);
        ASSERT_NE(device_, nullptr);
        SetDisplayStates();
        UserTextures::Instance().RemoveAll();
        UserTextures::Instance().SetDevice(device_);
        PictureFade() = PictureFadeState{};
    }

    void TearDown() override {
        UserTextures::Instance().GetBackground().SetFadeBlending(FadeBlending::Automatic);
        UserTextures::Instance().RemoveAll();
        UserTextures::Instance().GetStream().FinishDecoding();  // no thread outlives the test
        UserTextures::Instance().SetDevice(nullptr);
        test_support::RemoveFolder(dir_);
        HeadlessDevice::TearDown();  // also checks that every texture was released
    }

    // The states the display window sets on its device.
    void SetDisplayStates() {
        device_->SetRenderState(gfx::RS_LIGHTING, 0);
        device_->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
        device_->SetRenderState(gfx::RS_ZENABLE, 0);
        for (gfx::SamplerState filter :
             {gfx::SAMP_MINFILTER, gfx::SAMP_MAGFILTER, gfx::SAMP_MIPFILTER}) {
            device_->SetSamplerState(0, filter, gfx::TEXF_NONE);
        }
    }

    std::string Path(const char* name) const { return dir_ + "/" + name; }

    // A device of another size, the picture set emptied and pointed at it.
    void Reopen(int width, int height) {
        UserTextures::Instance().RemoveAll();
        HeadlessDevice::TearDown();
        OpenDevice(width, height);
        ASSERT_NE(device_, nullptr);
        width_ = width;
        height_ = height;
        SetDisplayStates();
        UserTextures::Instance().SetDevice(device_);
    }

    // One frame: clear to black, the background, read back.
    std::vector<uint8_t> DrawFrame() {
        device_->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0, 1.0f, 0);
        device_->BeginScene();
        DrawPictureBackground(device_, gfx::Rect{0, 0, width_, height_});
        device_->EndScene();
        std::vector<uint8_t> pixels;
        unsigned width = 0, height = 0;
        EXPECT_TRUE(device_->ReadBackBuffer(&pixels, &width, &height));
        EXPECT_EQ(width, unsigned(width_));
        EXPECT_EQ(height, unsigned(height_));
        return pixels;
    }

    Rgba Pixel(const std::vector<uint8_t>& pixels, int x, int y) const {
        const uint8_t* p = &pixels[(y * width_ + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    void ExpectEveryPixel(const std::vector<uint8_t>& pixels, double r, double g, double b,
                          double tolerance) const {
        int wrong = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const Rgba p = Pixel(pixels, x, y);
                if (std::abs(p.r - r) > tolerance || std::abs(p.g - g) > tolerance ||
                    std::abs(p.b - b) > tolerance) {
                    if (++wrong <= 3) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << p.r << " " << p.g
                                      << " " << p.b << ", expected " << r << " " << g << " " << b;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::string dir_;
    int width_ = kWidth, height_ = kHeight;  // of the device
};

}  // namespace

TEST_F(PictureBackground, NoPicturesLeaveTheClearColour) {
    ExpectEveryPixel(DrawFrame(), 0, 0, 0, 0);
}

TEST_F(PictureBackground, OnePictureIsStretchedOpaqueAndStill) {
    // Quadrants of different colours, half transparent: drawn without blending, the
    // picture covers the client area opaque, the right way up.
    const Rgba quadrant[4] = {
        {250, 0, 0, 128}, {0, 250, 0, 128}, {0, 0, 250, 128}, {250, 250, 250, 128}};
    ASSERT_TRUE(UserTextures::Instance().AddTexture(WritePicture(
        Path("quadrants.png"), 4, 4, [&](int x, int y) { return quadrant[(y / 2) * 2 + x / 2]; })));
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<uint8_t> pixels = DrawFrame();
        const int corners[4][2] = {
            {2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}};
        for (int i = 0; i < 4; ++i) {
            const Rgba p = Pixel(pixels, corners[i][0], corners[i][1]);
            EXPECT_NEAR(p.r, quadrant[i].r, 2) << "corner " << i;
            EXPECT_NEAR(p.g, quadrant[i].g, 2) << "corner " << i;
            EXPECT_NEAR(p.b, quadrant[i].b, 2) << "corner " << i;
        }
    }
    const PictureFadeState& state = PictureFade();
    EXPECT_EQ(state.fade, 0.0f) << "one picture does not fade";
    EXPECT_EQ(state.currentPicture, 0u);
}

TEST_F(PictureBackground, TwoPicturesCrossFade) {
    const Rgba a{200, 100, 50, 255}, b{20, 220, 120, 255};
    ASSERT_TRUE(UserTextures::Instance().AddTexture(WriteSolid(Path("a.png"), a)));
    ASSERT_TRUE(UserTextures::Instance().AddTexture(WriteSolid(Path("b.png"), b)));

    struct Step {
        PictureFadeState before;
        Rgba out, in;
    } steps[] = {
        {{0, 1, 0.0f}, a, b},     // first frame: almost all of a
        {{0, 1, 0.499f}, a, b},   // half way
        {{0, 1, 0.8f}, a, b},     // mostly b
        {{0, 1, 0.9995f}, b, a},  // the pair has turned: b fades out, a fades in
    };
    for (const Step& s : steps) {
        PictureFade() = s.before;
        PictureFadeState after = s.before;
        AdvancePictureFade(after, 2);
        const std::array<double, 3> e = FadeColour(s.out, s.in, after.fade);
        ExpectEveryPixel(DrawFrame(), e[0], e[1], e[2], 3.0);
        EXPECT_EQ(PictureFade().fade, after.fade);
        EXPECT_EQ(PictureFade().currentPicture, after.currentPicture);
    }

    // Blending is left off and stage 0 takes its alpha from the texture again.
    gfx::Dword value = 1;
    ASSERT_TRUE(device_->GetRenderState(gfx::RS_ALPHABLENDENABLE, &value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(device_->GetTextureStageState(0, gfx::TSS_ALPHAARG1, &value));
    EXPECT_EQ(value, gfx::Dword(gfx::TA_TEXTURE));
}

// The finished background is kept and copied while its levels stay; frame after frame the
// picture is the same as drawing the quads anew, through unchanged and changed levels. New
// levels reach the kept copy either way: drawn by the renderer (hardware) or blended on the
// processor (software renderers).
TEST_F(PictureBackground, KeptBackgroundFollowsTheFadeFrameByFrame) {
    const Rgba a{240, 40, 90, 255}, b{30, 160, 250, 255};
    ASSERT_TRUE(UserTextures::Instance().AddTexture(WriteSolid(Path("a.png"), a)));
    ASSERT_TRUE(UserTextures::Instance().AddTexture(WriteSolid(Path("b.png"), b)));
    for (FadeBlending blending : {FadeBlending::Draws, FadeBlending::Processor}) {
        SCOPED_TRACE(blending == FadeBlending::Draws ? "drawn" : "on the processor");
        UserTextures::Instance().GetBackground().SetFadeBlending(blending);
        PictureFade() = PictureFadeState{0, 1, 0.3f};
        std::vector<uint8_t> lastPixel;
        uint32_t lastLevels = 0;
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(frame);
            PictureFadeState after = PictureFade();
            AdvancePictureFade(after, 2);
            const auto pixels = DrawFrame();
            const std::array<double, 3> e = FadeColour(a, b, after.fade);
            ExpectEveryPixel(pixels, e[0], e[1], e[2], 3.0);
            // The picture changes exactly when a level does: a kept background is never stale.
            const uint32_t levels = FadeOutLevel(after.fade) << 8 | FadeInLevel(after.fade);
            const std::vector<uint8_t> first(pixels.begin(), pixels.begin() + 3);
            if (frame > 0) {
                EXPECT_EQ(first != lastPixel, levels != lastLevels);
            }
            lastPixel = first;
            lastLevels = levels;
        }
    }
}

// Blended on the processor, the background is the one the renderer draws with the two quads,
// byte for byte and alpha included: through every level pair of a whole fade and the pair
// turning to a new picture, wrapping round to the first, and with indices outside a set that
// has shrunk (both then show the first picture). Noisy pictures of other sizes than the frame,
// so that the stretch and many texel pairs show.
TEST_F(PictureBackground, ProcessorBlendGivesTheBytesOfTheDrawnQuads) {
    const int sizes[3][2] = {{40, 30}, {64, 48}, {23, 17}};
    std::vector<std::string> paths;
    uint32_t seed = 12345;
    for (const auto& size : sizes) {
        paths.push_back(
            WritePicture(Path(("noise" + std::to_string(paths.size()) + ".png").c_str()), size[0],
                         size[1], [&seed](int, int) {
                             seed = seed * 1103515245u + 12345u;
                             const uint32_t v = seed >> 4;
                             return Rgba{int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255),
                                         int(v >> 20 & 255)};
                         }));
    }
    struct Case {
        const char* what;
        int pictures;
        PictureFadeState start;
        int frames;
    } cases[] = {
        // On past the turn until the new picture shows: its copy is made ahead of the turn.
        {"a whole fade, then the pair turns to a new picture", 3, {0, 1, 0.0f}, 1070},
        {"the pair wraps round to the first picture", 3, {2, 0, 0.995f}, 10},
        {"indices outside a set that has shrunk", 2, {2, 0, 0.5f}, 3},
    };
    UserTextures& set = UserTextures::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set.RemoveAll();
        for (int i = 0; i < c.pictures; ++i) {
            ASSERT_TRUE(set.AddTexture(paths[static_cast<size_t>(i)]));
        }
        std::vector<std::vector<uint8_t>> drawn;
        set.GetBackground().SetFadeBlending(FadeBlending::Draws);
        PictureFade() = c.start;
        for (int frame = 0; frame < c.frames; ++frame) {
            drawn.push_back(DrawFrame());
        }
        set.GetBackground().SetFadeBlending(FadeBlending::Processor);
        PictureFade() = c.start;
        for (int frame = 0; frame < c.frames; ++frame) {
            const std::vector<uint8_t> blended = DrawFrame();
            size_t differing = 0;
            for (size_t i = 0; i < blended.size(); ++i) {
                differing += blended[i] != drawn[static_cast<size_t>(frame)][i] ? 1 : 0;
            }
            ASSERT_EQ(differing, 0u) << "frame " << frame << ", fade " << PictureFade().fade;
        }
    }
}

// Blended on the processor, each new level of a fade is worked out ahead, a share of it on each
// frame before it is due: after the first frame no frame blends the whole background, until
// the pair turns to a new picture.
TEST_F(PictureBackground, NewLevelsOfAFadeAreWorkedOutAheadOverTheFramesBefore) {
    const Rgba a{240, 40, 90, 255}, b{30, 160, 250, 255}, c{90, 200, 20, 255};
    UserTextures& set = UserTextures::Instance();
    for (const auto& [name, colour] : {std::pair{"a.png", a}, {"b.png", b}, {"c.png", c}}) {
        ASSERT_TRUE(set.AddTexture(WriteSolid(Path(name), colour)));
    }
    set.GetBackground().SetFadeBlending(FadeBlending::Processor);
    PictureFade() = PictureFadeState{0, 1, 0.1f};
    DrawFrame();
    const int64_t first = set.GetBackground().WholeRedraws();
    for (int frame = 0; frame < 200; ++frame) {
        const auto pixels = DrawFrame();
        const std::array<double, 3> e = FadeColour(a, b, PictureFade().fade);
        ExpectEveryPixel(pixels, e[0], e[1], e[2], 3.0);
    }
    EXPECT_EQ(set.GetBackground().WholeRedraws(), first) << "a level blended whole on its frame";
    // A jump to the turn draws the new picture's copy and blends once.
    PictureFade().fade = 0.9995f;
    DrawFrame();
    EXPECT_EQ(PictureFade().currentPicture, 1u);
    EXPECT_EQ(set.GetBackground().WholeRedraws(), first + 1);
    // Reached frame by frame, the turn is worked out ahead too, and so is the copy of the
    // picture that comes in: no whole blend until it shows.
    PictureFade().fade = 0.95f;
    DrawFrame();
    const int64_t beforeTurn = set.GetBackground().WholeRedraws();
    for (int frame = 0; frame < 110; ++frame) {
        SCOPED_TRACE(frame);
        const auto pixels = DrawFrame();
        const PictureFadeState& now = PictureFade();
        const std::array<double, 3> e =
            now.currentPicture == 1 ? FadeColour(b, c, now.fade) : FadeColour(c, a, now.fade);
        ExpectEveryPixel(pixels, e[0], e[1], e[2], 3.0);
    }
    EXPECT_EQ(PictureFade().currentPicture, 2u);
    EXPECT_GT(FadeInLevel(PictureFade().fade), kUnseenFadeLevel) << "the new picture shows";
    EXPECT_EQ(set.GetBackground().WholeRedraws(), beforeTurn);
}

// A new device (the preview opened again, at another size) starts from nothing: what was kept
// went with the old device, and the cross-fade goes on where it was on the new one.
TEST_F(PictureBackground, CrossFadeGoesOnOnANewDevice) {
    const Rgba a{250, 120, 10, 255}, b{0, 90, 240, 255};
    const std::string pathA = WriteSolid(Path("a.png"), a), pathB = WriteSolid(Path("b.png"), b);
    UserTextures& set = UserTextures::Instance();
    ASSERT_TRUE(set.AddTexture(pathA));
    ASSERT_TRUE(set.AddTexture(pathB));
    PictureFade() = PictureFadeState{0, 1, 0.3f};
    for (int frame = 0; frame < 3; ++frame) {
        DrawFrame();
    }
    // The shell's order: the set is emptied, then the device goes (which checks that every
    // graphics object of the old device was released).
    set.RemoveAll();
    HeadlessDevice::TearDown();
    ASSERT_FALSE(HasFailure());

    width_ = 80;
    height_ = 40;
    OpenDevice(width_, height_);
    ASSERT_NE(device_, nullptr);
    SetDisplayStates();
    set.SetDevice(device_);
    ASSERT_TRUE(set.AddTexture(pathA));
    ASSERT_TRUE(set.AddTexture(pathB));
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        PictureFadeState after = PictureFade();
        AdvancePictureFade(after, 2);
        const std::array<double, 3> e = FadeColour(a, b, after.fade);
        ExpectEveryPixel(DrawFrame(), e[0], e[1], e[2], 3.0);
    }
}

TEST_F(PictureBackground, PicturesThatFailAreSkippedInOrder) {
    const std::string notAPicture = Path("notes.png");
    std::ofstream(notAPicture) << "this is text, not a picture\n";
    const std::string unreadable = WriteSolid(Path("locked.png"), {1, 2, 3, 255});
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    // Root reads it anyway, and so does Windows, where the permissions only make it read-only.
    const bool readableAnyway = std::ifstream(unreadable).good();

    UserTextures& set = UserTextures::Instance();
    test_support::DebugOutputCapture debugOutput;
    EXPECT_TRUE(set.AddTexture(WriteSolid(Path("first.png"), {255, 0, 0, 255})));
    EXPECT_FALSE(set.AddTexture(Path("missing.png")));
    EXPECT_FALSE(set.AddTexture(notAPicture));
    EXPECT_FALSE(set.AddTexture(dir_));
    EXPECT_FALSE(set.AddTexture(""));
    EXPECT_EQ(set.AddTexture(unreadable), readableAnyway);
    EXPECT_TRUE(set.AddTexture(WriteSolid(Path("last.png"), {0, 0, 255, 255})));
    const std::string messages = debugOutput.Text();

    const int failures = readableAnyway ? 4 : 5;
    std::string expected;
    for (int i = 0; i < failures; ++i) {
        expected += "Failed to load texture. UserTextures::AddTexture ()\n";
    }
    EXPECT_EQ(messages, expected);
    // Each picture left out is named in the log.
    const std::string log = test_support::ScratchLog::Text();
    for (const std::string& left : {Path("missing.png"), notAPicture, dir_}) {
        EXPECT_NE(log.find("UserTextures::AddTexture() - skipped a picture that could not be read "
                           "or decoded: " +
                           left + "\r\n"),
                  std::string::npos)
            << left;
    }
    ASSERT_EQ(set.GetCount(), readableAnyway ? 3 : 2);
    EXPECT_EQ(set.GetTexture(set.GetCount()), nullptr);
    EXPECT_EQ(set.GetTexture(-1), nullptr);

    // The last picture kept its place at the end: a cross-fade from the first shows it
    // fading in.
    PictureFade() = PictureFadeState{0, static_cast<uint32_t>(set.GetCount() - 1), 0.9f};
    const Rgba p = Pixel(DrawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_GT(p.b, 150);
    EXPECT_LT(p.r, 10);
}

// A list that names the same pictures over and over (a hostile settings file of a hundred
// thousand lines) keeps every place, but each picture is decoded once and shares one texture.
TEST_F(PictureBackground, APictureNamedManyTimesIsDecodedOnce) {
    const std::string red = WriteSolid(Path("red.png"), {255, 0, 0, 255});
    const std::string blue = WriteSolid(Path("blue.png"), {0, 0, 255, 255});
    const std::string missing = Path("missing.png");
    UserTextures& set = UserTextures::Instance();
    test_support::DebugOutputCapture debugOutput;
    constexpr int kRounds = 20000;
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_TRUE(set.AddTexture(red));
        EXPECT_FALSE(set.AddTexture(missing));
        EXPECT_TRUE(set.AddTexture(blue));
    }
    const std::string messages = debugOutput.Text();
    EXPECT_EQ(
        messages.size(),
        kRounds * std::string("Failed to load texture. UserTextures::AddTexture ()\n").size());
    ASSERT_EQ(set.GetCount(), 2 * kRounds);
    EXPECT_NE(set.GetTexture(0), set.GetTexture(1));
    for (int i = 2; i < set.GetCount(); ++i) {
        ASSERT_EQ(set.GetTexture(i), set.GetTexture(i % 2)) << i;
    }
    // The shared textures draw as their own: the fade from red to blue, and on to red.
    PictureFade() = PictureFadeState{2 * kRounds - 2, 2 * kRounds - 1, 0.9f};
    Rgba p = Pixel(DrawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_GT(p.b, 150);
    EXPECT_LT(p.r, 60);
    // Emptied and filled again, the set makes its textures anew (the device checks at its
    // teardown that every one was released).
    set.RemoveAll();
    EXPECT_TRUE(set.AddTexture(red));
    EXPECT_EQ(set.GetCount(), 1);
}

TEST_F(PictureBackground, LargePicturesAreDecodedAtMostAtTheClientSize) {
    UserTextures& set = UserTextures::Instance();
    ASSERT_TRUE(set.AddTexture(WritePicture(Path("wide.png"), 2000, 500, [](int x, int) {
        return Rgba{x < 1000 ? 255 : 0, 0, 0, 255};
    })));
    ASSERT_TRUE(set.AddTexture(WriteSolid(Path("small.png"), {9, 9, 9, 255})));
    gfx::SurfaceDesc desc;
    ASSERT_TRUE(set.GetTexture(0)->GetLevelDesc(0, &desc));
    EXPECT_LE(desc.width, unsigned(kWidth));
    EXPECT_LE(desc.height, unsigned(kHeight));
    EXPECT_EQ(desc.width * 500, desc.height * 2000) << "proportions kept";
    ASSERT_TRUE(set.GetTexture(1)->GetLevelDesc(0, &desc));
    EXPECT_EQ(desc.width, 8u) << "a small picture keeps its own size";
}

TEST_F(PictureBackground, HundredMegapixelPhotoLoadsSmall) {
    // 10000 x 10000 JPEG: decoded at a reduced scale straight away.
    const std::string path = Path("huge.jpg");
    {
        ASSERT_TRUE(test_support::WriteBytes(
            path, test_support::SolidJpeg(10000, 10000, {0x30, 0x60, 0xa0, 255}, 20)));
    }
    ASSERT_TRUE(UserTextures::Instance().AddTexture(path));
    gfx::SurfaceDesc desc;
    ASSERT_TRUE(UserTextures::Instance().GetTexture(0)->GetLevelDesc(0, &desc));
    EXPECT_LE(desc.width, unsigned(kWidth));
    EXPECT_LE(desc.height, unsigned(kHeight));
    const Rgba p = Pixel(DrawFrame(), 10, 10);
    EXPECT_NEAR(p.r, 0x30, 6);
    EXPECT_NEAR(p.g, 0x60, 6);
    EXPECT_NEAR(p.b, 0xa0, 6);
}

// A texel's colour that tells its coordinates: a pixel showing a neighbour's is told apart.
Rgba CoordinateColour(int x, int y) {
    return {x & 255, y & 255, ((x >> 8) & 15) | (((y >> 8) & 15) << 4), 255};
}

// Counts the pixels of the rectangle at (left, top) that do not show texel (x, y) of the
// coordinate picture, and reports the first few.
int WrongCoordinatePixels(const std::vector<uint8_t>& pixels, int width, int left, int top,
                          int columns, int rows) {
    int wrong = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const uint8_t* p = &pixels[((top + y) * width + left + x) * 4];
            const Rgba want = CoordinateColour(x, y);
            if (p[0] != want.r || p[1] != want.g || p[2] != want.b) {
                if (++wrong <= 3) {
                    ADD_FAILURE() << "pixel " << left + x << "," << top + y << " shows "
                                  << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                                  << ", not texel " << x << "," << y;
                }
            }
        }
    }
    return wrong;
}

// A picture exactly the client's size is shown pixel for pixel, and so is the logo at its
// own size in the lower left corner: every pixel shows its own texel, at two sizes.
TEST_F(PictureBackground, PictureAndLogoOfTheirOwnSizeArePixelExact) {
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1281, 721}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Reopen(w, h);
        const std::string path = WritePicture(Path("coordinates.png"), w, h, CoordinateColour);
        ASSERT_TRUE(UserTextures::Instance().AddTexture(path));
        const std::vector<uint8_t> frame = DrawFrame();
        EXPECT_EQ(WrongCoordinatePixels(frame, w, 0, 0, w, h), 0);

        constexpr int kLogoWidth = 173, kLogoHeight = 61;
        std::vector<uint32_t> argb;
        for (int y = 0; y < kLogoHeight; ++y) {
            for (int x = 0; x < kLogoWidth; ++x) {
                const Rgba c = CoordinateColour(x, y);
                argb.push_back(gfx::ColorArgb(255, c.r, c.g, c.b));
            }
        }
        gfx::Texture* logo = MakeTexture(kLogoWidth, kLogoHeight, argb);
        SceneView view;
        view.device = device_;
        view.logoTexture = logo;
        view.logoInfo.Width = kLogoWidth;
        view.logoInfo.Height = kLogoHeight;
        view.clientRect = gfx::Rect{0, 0, w, h};
        device_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
        device_->BeginScene();
        DrawLogo(view);
        device_->EndScene();
        std::vector<uint8_t> pixels;
        unsigned rw = 0, rh = 0;
        ASSERT_TRUE(device_->ReadBackBuffer(&pixels, &rw, &rh));
        EXPECT_EQ(WrongCoordinatePixels(pixels, w, 5, h - 5 - kLogoHeight, kLogoWidth, kLogoHeight),
                  0);
        // Nothing beside it: the rows and columns just outside stay black.
        for (const auto& [x, y] : {std::pair{4, h - 6}, std::pair{5 + kLogoWidth, h - 6},
                                   std::pair{5, h - 5}, std::pair{5, h - 6 - kLogoHeight}}) {
            const uint8_t* p = &pixels[(y * w + x) * 4];
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
        }
        gfx::SafeRelease(logo);
    }
}

// The logo's way of calling it: corners given bottom-up with flipped texture coordinates
// still show the picture upright, in exactly the rectangle given.
TEST_F(PictureBackground, TexturedQuadMapsCornersUpright) {
    const Rgba quadrant[4] = {
        {250, 0, 0, 255}, {0, 250, 0, 255}, {0, 0, 250, 255}, {250, 250, 250, 255}};
    const std::string path = WritePicture(Path("quadrants.png"), 2, 2,
                                          [&](int x, int y) { return quadrant[y * 2 + x]; });
    gfx::Texture* texture = nullptr;
    ASSERT_TRUE(gfx::CreateTextureFromFileEx(device_, path, 0, 0, 1, 0, gfx::FMT_UNKNOWN,
                                             gfx::POOL_DEFAULT, gfx::DEFAULT, gfx::DEFAULT, 0,
                                             nullptr, &texture));
    device_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
    device_->BeginScene();
    device_->SetTexture(0, texture);
    DrawTexturedQuad(device_, QuadRect{0.0f, 1.0f, 1.0f, 0.0f}, QuadRect{8, 40, 40, 8});
    device_->EndScene();
    std::vector<uint8_t> pixels;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(device_->ReadBackBuffer(&pixels, &width, &height));
    const int probes[4][2] = {{10, 10}, {37, 10}, {10, 37}, {37, 37}};
    for (int i = 0; i < 4; ++i) {
        const Rgba p = Pixel(pixels, probes[i][0], probes[i][1]);
        EXPECT_NEAR(p.r, quadrant[i].r, 2) << "quadrant " << i;
        EXPECT_NEAR(p.g, quadrant[i].g, 2) << "quadrant " << i;
        EXPECT_NEAR(p.b, quadrant[i].b, 2) << "quadrant " << i;
    }
    // Nothing outside the rectangle.
    for (auto [x, y] : {std::pair{6, 20}, std::pair{41, 20}, std::pair{20, 6}, std::pair{20, 41}}) {
        const Rgba p = Pixel(pixels, x, y);
        EXPECT_EQ(p.r + p.g + p.b, 0) << x << "," << y;
    }
    gfx::SafeRelease(texture);
}

// ---------------------------------------------------------------------------------------------
// Listed pictures, decoded as the cross-fade comes to them

namespace {

// Draws frames of the listed pictures; while a picture is on its way, waits a moment before
// the next frame, so the run does not depend on how fast the worker decodes. Stops after
// `frames` frames, or once `until` holds. Fast-forwards each fade to near its end once both
// of its pictures are there. Records the pairs the fade goes through.
struct StreamRun {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    int mostHeld = 0;
    std::vector<uint8_t> lastFrame;
};

}  // namespace

class ListedPictures : public PictureBackground {
  protected:
    template <typename Until>
    StreamRun Run(int frames, Until until, bool fastForward = true) {
        StreamRun run;
        PictureStream& stream = UserTextures::Instance().GetStream();
        for (int frame = 0; frame < frames && !until(run); ++frame) {
            for (int wait = 0; stream.Loading() && wait < 2; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a picture on its way
            }
            const PictureFadeState& fade = PictureFade();
            if (fastForward && fade.fade > 0.0f && fade.fade < 0.99f) {
                PictureFade().fade = 0.99f;
            }
            run.lastFrame = DrawFrame();
            const std::pair<uint32_t, uint32_t> pair{fade.currentPicture, fade.nextPicture};
            if (fade.fade > 0.0f && (run.pairs.empty() || run.pairs.back() != pair)) {
                run.pairs.push_back(pair);
            }
            run.mostHeld = std::max(run.mostHeld, stream.HeldTextures());
        }
        return run;
    }
};

TEST_F(ListedPictures, FollowTheListSkippingThoseThatFailHoldingAtMostThree) {
    const std::string junk = Path("notes.png");
    std::ofstream(junk) << "not a picture\n";
    const std::vector<std::string> paths = {
        WriteSolid(Path("a.png"), {200, 0, 0, 255}), Path("missing.png"),
        WriteSolid(Path("b.png"), {0, 200, 0, 255}), junk,
        WriteSolid(Path("c.png"), {0, 0, 200, 255}), WriteSolid(Path("d.png"), {90, 90, 0, 255})};
    test_support::DebugOutputCapture debugOutput;
    ASSERT_TRUE(UserTextures::Instance().SetPictures(paths));
    const StreamRun run = Run(200000, [](const StreamRun& r) { return r.pairs.size() >= 6; });
    const std::string messages = debugOutput.Text();

    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 2}, {2, 4}, {4, 5},
                                                                 {5, 0}, {0, 2}, {2, 4}};
    EXPECT_EQ(run.pairs, expected);
    EXPECT_LE(run.mostHeld, 3);
    // Each failed picture is told once, as AddTexture tells it, and not tried again.
    EXPECT_EQ(messages,
              "Failed to load texture. UserTextures::AddTexture ()\n"
              "Failed to load texture. UserTextures::AddTexture ()\n");
}

TEST_F(ListedPictures, OneThatLoadsStandsStillNoneThatLoadsLeavesBlack) {
    const Rgba only{30, 160, 220, 255};
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool shows;
    } cases[] = {
        {"empty list", {}, false},
        {"none loads", {Path("gone1.png"), Path("gone2.png"), dir_}, false},
        {"one picture", {WriteSolid(Path("only.png"), only)}, true},
        {"one of three loads", {Path("gone.png"), WriteSolid(Path("only2.png"), only), dir_}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserTextures::Instance().RemoveAll();
        PictureFade() = PictureFadeState{};
        test_support::DebugOutputCapture debugOutput;
        UserTextures::Instance().SetPictures(c.paths);
        // Long enough for every picture to be tried; then the stream asks for nothing more.
        const StreamRun run = Run(
            3000, [](const StreamRun&) { return false; }, false);
        debugOutput.Text();
        EXPECT_FALSE(UserTextures::Instance().GetStream().Loading());
        EXPECT_EQ(PictureFade().fade, 0.0f) << "nothing fades";
        if (c.shows) {
            ExpectEveryPixel(run.lastFrame, only.r, only.g, only.b, 2);
            EXPECT_EQ(UserTextures::Instance().GetStream().HeldTextures(), 1);
        } else {
            ExpectEveryPixel(run.lastFrame, 0, 0, 0, 0);
            EXPECT_EQ(UserTextures::Instance().GetStream().HeldTextures(), 0);
        }
    }
}

TEST_F(ListedPictures, APictureDeletedWhileRunningIsSkippedWhenItsTurnComes) {
    const std::vector<std::string> paths = {
        WriteSolid(Path("a.png"), {200, 0, 0, 255}), WriteSolid(Path("b.png"), {0, 200, 0, 255}),
        WriteSolid(Path("c.png"), {0, 0, 200, 255}), WriteSolid(Path("d.png"), {90, 90, 0, 255})};
    test_support::DebugOutputCapture debugOutput;
    ASSERT_TRUE(UserTextures::Instance().SetPictures(paths));
    // a and b are fading, c is decoded beside them; d is needed only after the next turn.
    Run(200000, [](const StreamRun& r) { return !r.pairs.empty(); });
    std::filesystem::remove(paths[3]);
    const StreamRun run = Run(200000, [](const StreamRun& r) { return r.pairs.size() >= 3; });
    debugOutput.Text();
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 1}, {1, 2}, {2, 0}};
    EXPECT_EQ(run.pairs, expected);
}

TEST_F(ListedPictures, FramesOnceThePicturesAreThereAreThoseOfPicturesLoadedAtTheStart) {
    const Rgba a{200, 100, 50, 255}, b{20, 220, 120, 255}, c{120, 40, 230, 255};
    const std::vector<std::string> paths = {
        WriteSolid(Path("a.png"), a), WriteSolid(Path("b.png"), b), WriteSolid(Path("c.png"), c)};
    ASSERT_TRUE(UserTextures::Instance().SetPictures(paths));
    // Until the three are held and the fade runs.
    Run(
        200000,
        [](const StreamRun&) {
            return UserTextures::Instance().GetStream().HeldTextures() == 3 &&
                   PictureFade().fade > 0;
        },
        false);
    // Over a turn of the pair, frame by frame, against the same frames drawn from the three
    // pictures loaded at once.
    const PictureFadeState start{0, 1, 0.99f};
    PictureFade() = start;
    std::vector<std::vector<uint8_t>> listed;
    for (int frame = 0; frame < 40; ++frame) {
        listed.push_back(DrawFrame());
    }
    const PictureFadeState listedEnd = PictureFade();
    UserTextures::Instance().RemoveAll();
    UserTextures::Instance().SetDevice(device_);
    for (const std::string& path : paths) {
        ASSERT_TRUE(UserTextures::Instance().AddTexture(path));
    }
    PictureFade() = start;
    for (int frame = 0; frame < 40; ++frame) {
        ASSERT_EQ(DrawFrame(), listed[static_cast<size_t>(frame)]) << "frame " << frame;
    }
    EXPECT_EQ(PictureFade().currentPicture, listedEnd.currentPicture);
    EXPECT_EQ(PictureFade().nextPicture, listedEnd.nextPicture);
    EXPECT_EQ(PictureFade().fade, listedEnd.fade);
}

TEST_F(ListedPictures, EmptiedWhileAPictureIsDecoded) {
    // A picture large enough to take a while; the set is emptied at once, at every stage.
    const std::string big = WritePicture(Path("big.png"), 1600, 1200, [](int x, int y) {
        return Rgba{x & 255, y & 255, (x + y) & 255, 255};
    });
    for (int frames = 0; frames < 4; ++frames) {
        ASSERT_TRUE(UserTextures::Instance().SetPictures({big, big}));
        for (int frame = 0; frame < frames; ++frame) {
            DrawFrame();
        }
        UserTextures::Instance().RemoveAll();  // joins the worker, releases every texture
        EXPECT_FALSE(UserTextures::Instance().GetStream().Active());
        EXPECT_EQ(UserTextures::Instance().GetStream().HeldTextures(), 0);
        UserTextures::Instance().SetDevice(device_);
    }
}

// The frame skips its clear only under a background that covers it: with listed pictures,
// once the picture to show is there at the frame's start, never before or with none loading.
TEST_F(ListedPictures, CoverTheFrameOnlyOnceThePictureToShowIsThere) {
    const Rgba colour{200, 120, 40, 255};
    test_support::DebugOutputCapture debugOutput;
    ASSERT_TRUE(UserTextures::Instance().SetPictures({Path("gone.png"), Path("gone2.png")}));
    Run(
        3000, [](const StreamRun&) { return false; }, false);
    EXPECT_FALSE(PictureBackgroundIsOpaque()) << "no picture loads";

    UserTextures::Instance().RemoveAll();
    PictureFade() = PictureFadeState{};
    ASSERT_TRUE(UserTextures::Instance().SetPictures({WriteSolid(Path("a.png"), colour)}));
    EXPECT_FALSE(PictureBackgroundIsOpaque()) << "before the first frame took the picture";
    // Frames until it is there; each frame before shows black, as it was not opaque.
    StreamRun run = Run(200000, [](const StreamRun&) { return PictureBackgroundIsOpaque(); });
    debugOutput.Text();
    ExpectEveryPixel(run.lastFrame, 0, 0, 0, 0);
    ExpectEveryPixel(DrawFrame(), colour.r, colour.g, colour.b, 2);
}
