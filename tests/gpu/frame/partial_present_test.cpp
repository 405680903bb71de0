// Frames that clear and present only what can change show exactly what whole frames show:
// over many frames of a moving scene (blobs gliding, jumping, flowing together, the scene
// turning), across the start-up's blanked frames, with and without the picture background and,
// on X windows, after exposes that paint the window over in red.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "blobs/frame_damage.h"
#include "blobs/picture_fade.h"
#include "blobs/user_textures.h"
#include "scene_fixture.h"
#include "support/portable_test.h"
#include "support/test_pictures.h"

namespace {

constexpr int kFrames = 48;

// The frames of the start-up's blanking, and those before which the window is exposed.
bool Blanked(int frame) {
    return frame >= 6 && frame < 14;
}
bool ExposedBefore(int frame) {
    return frame == 20 || frame == 33 || frame == 34;
}

// Five blobs gliding, jumping to new places twice.
std::vector<std::pair<float, float>> Places(int frame) {
    std::vector<std::pair<float, float>> places;
    const float jump = frame >= 16 ? (frame >= 30 ? 2.0f : 1.0f) : 0.0f;
    for (int b = 0; b < kBlobCount; ++b) {
        const float phase = 1.3f * b + 0.9f * jump;
        const float t = 0.07f * static_cast<float>(frame);
        places.emplace_back(1.4f * std::sin(phase + t), 1.2f * std::cos(1.7f * phase - t));
    }
    return places;
}

// An 8 x 8 picture with a gradient, so that its place and its filtering show.
std::string WriteGradient(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    const test_support::Picture picture =
        test_support::MakePicture(8, 8, [&](unsigned x, unsigned y) {
            return test_support::Rgba8{static_cast<uint8_t>(r + 9 * x), g,
                                       static_cast<uint8_t>(b + 9 * y), 255};
        });
    EXPECT_TRUE(test_support::WriteBytes(path, test_support::EncodePng(picture)));
    return path;
}

// What the window shows, 0xRRGGBB per pixel: on X windows the window's own pixels, headless
// the back buffer.
bool Shown(HeadlessScene& scene, std::vector<uint32_t>* out) {
    if (const TestWindows* x11 = X11TestWindows()) {
        return x11->image(scene.window, scene.width, scene.height, out);
    }
    if (!scene.ReadBack()) {
        return false;
    }
    out->resize(static_cast<size_t>(scene.width) * scene.height);
    for (size_t i = 0; i < out->size(); ++i) {
        const uint8_t* p = &scene.pixels[4 * i];
        (*out)[i] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    return true;
}

struct Case {
    const char* name;
    int width, height;
    float blobScale;
    bool pictures;
};

class PartialPresent : public ::testing::TestWithParam<Case> {
  protected:
    void TearDown() override {
        UserTextures::Instance().RemoveAll();
        UserTextures::Instance().GetStream().FinishDecoding();  // no thread outlives the test
        UserTextures::Instance().SetDevice(nullptr);
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }

    // Draws the frames on a new device, with or without the partial path, and keeps what the
    // window shows after each.
    void Run(bool partial, std::vector<std::vector<uint32_t>>* shown, int* partialFrames) {
        const Case& c = GetParam();
        HeadlessScene scene;
        ASSERT_TRUE(scene.CreateDevice(c.width, c.height));
        ASSERT_TRUE(scene.Build(1, c.blobScale));
        UserTextures& pictures = UserTextures::Instance();
        pictures.RemoveAll();
        pictures.SetDevice(scene.device);
        if (c.pictures) {
            if (dir_.empty()) {
                dir_ = test_support::MakeTempFolder("partial_present_").string();
            }
            ASSERT_TRUE(pictures.AddTexture(WriteGradient(dir_ + "/a.png", 200, 40, 10)));
            ASSERT_TRUE(pictures.AddTexture(WriteGradient(dir_ + "/b.png", 10, 90, 160)));
            scene.view.showUserPictures = 1;
        }
        // Well into a cross-fade, so its levels change during the frames.
        PictureFade() = PictureFadeState{0, 1, 0.4f};
        FrameDamage damage;
        scene.view.damage = partial ? &damage : nullptr;
        const TestWindows* x11 = X11TestWindows();
        *partialFrames = 0;
        for (int f = 0; f < kFrames; ++f) {
            if (x11 && ExposedBefore(f)) {
                x11->expose(scene.window);
            }
            scene.PlaceBlobs(Places(f));
            scene.Render(Blanked(f), 3.0f * static_cast<float>(f));
            *partialFrames += partial && !damage.LastPlan().whole;
            shown->emplace_back();
            ASSERT_TRUE(Shown(scene, &shown->back())) << "frame " << f;
        }
        pictures.RemoveAll();
        scene.Release();
    }

    std::string dir_;
};

TEST_P(PartialPresent, WindowShowsWhatWholeFramesShow) {
    const Case& c = GetParam();
    std::vector<std::vector<uint32_t>> whole, partial;
    int partialFrames = 0;
    ASSERT_NO_FATAL_FAILURE(Run(false, &whole, &partialFrames));
    ASSERT_NO_FATAL_FAILURE(Run(true, &partial, &partialFrames));
    ASSERT_EQ(whole.size(), partial.size());
    long lit = 0;
    for (size_t f = 0; f < whole.size(); ++f) {
        for (size_t i = 0; i < whole[f].size(); ++i) {
            ASSERT_EQ(partial[f][i], whole[f][i])
                << "frame " << f << " pixel " << i % c.width << "," << i / c.width;
            lit += whole[f][i] != 0;
        }
    }
    // The scene shows something, and the partial path was taken where it can be (over the
    // pictures not while blanked).
    EXPECT_GT(lit, 0);
    EXPECT_GE(partialFrames, c.pictures ? kFrames / 2 : kFrames - 6);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PartialPresent,
    ::testing::Values(Case{"logo_and_blobs_off_the_tile_grid", 653, 491, 1.0f, false},
                      Case{"small_blobs", 480, 272, 0.4f, false},
                      Case{"pictures", 640, 480, 0.7f, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
