// A scene over two Wayland outputs whose compositor clocks differ: the slower output skips
// frames, and whatever it skipped must still reach it. Each commit's damage and each buffer's
// read-back hold every change since that output's last frame, not only the newest frame's.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blobs/frame_damage.h"
#include "scene_fixture.h"
#include "wayland_windows.h"

namespace {

// Five blobs gliding fast enough that each frame leaves the places of the last.
std::vector<std::pair<float, float>> Gliding(int frame) {
    std::vector<std::pair<float, float>> places;
    for (int b = 0; b < kBlobCount; ++b) {
        const float t = 0.15f * static_cast<float>(frame) + 1.3f * b;
        places.emplace_back(1.5f * std::sin(t), 1.2f * std::cos(0.8f * t + b));
    }
    return places;
}

// The frame the device holds, 0xRRGGBB per pixel.
std::vector<uint32_t> Frame(HeadlessScene& scene) {
    std::vector<uint32_t> out;
    if (!scene.ReadBack()) {
        return out;
    }
    out.resize(static_cast<size_t>(scene.width) * scene.height);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &scene.pixels[4 * i];
        out[i] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    return out;
}

TEST(SceneOutputs, AnOutputThatSkipsFramesCatchesUpWithEverythingItSkipped) {
    // The scene's right half on the second output, whose clock runs at half the rate.
    TestWindows split = *X11TestWindows();
    split.map = gfx_test::MapWaylandSplitTestWindow;
    const TestWindows* whole = X11TestWindows();
    X11TestWindows() = &split;
    HeadlessScene scene;
    const bool made = scene.CreateDevice(640, 360) && scene.Build(1, 0.6f);
    X11TestWindows() = whole;
    ASSERT_TRUE(made);

    FrameDamage damage;
    scene.view.damage = &damage;
    int partialFrames = 0;
    constexpr int kFrames = 40;
    for (int f = 0; f < kFrames; ++f) {
        scene.PlaceBlobs(Gliding(f));
        scene.Render(false, 2.0f * static_cast<float>(f));
        partialFrames += !damage.LastPlan().whole;
    }
    EXPECT_GE(partialFrames, kFrames - 2);

    // The blobs stop: once both outputs have shown the last frame, they show all of it. A
    // change the slow output skipped and never got damaged would stay on it for good.
    std::vector<uint32_t> expected, shown;
    bool same = false;
    for (int extra = 0; extra < 60 && !same; ++extra) {
        scene.PlaceBlobs(Gliding(kFrames - 1));
        scene.Render(false, 2.0f * static_cast<float>(kFrames - 1));
        expected = Frame(scene);
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(split.image(scene.window, scene.width, scene.height, &shown));
        same = shown == expected;
    }
    long lit = 0;
    for (uint32_t p : expected) {
        lit += p != 0;
    }
    EXPECT_GT(lit, 0);
    if (!same) {
        for (size_t i = 0; i < shown.size(); ++i) {
            ASSERT_EQ(shown[i], expected[i])
                << "pixel " << i % scene.width << "," << i / scene.width;
        }
    }
}

}  // namespace
