// A scene over two Wayland outputs whose compositor clocks differ: outputs skip frames, and
// whatever one skipped must still reach it. Each commit's damage and each buffer's read-back
// hold every change since that output's last frame, not only the newest frame's; at a lower
// resolution too.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

// What the window should show of the frame the device holds, 0xRRGGBB per pixel: the frame,
// where the right half is at 1/step of the resolution that half's buffer pixels at the start of
// its rows (the window images lay them out so), black beyond.
std::vector<uint32_t> Expected(HeadlessScene& scene, int step) {
    std::vector<uint32_t> out;
    if (!scene.ReadBack()) {
        return out;
    }
    const int w = scene.width, split = w / 2;
    out.assign(static_cast<size_t>(w) * scene.height, 0);
    auto at = [&](int x, int y) {
        const uint8_t* p = &scene.pixels[(static_cast<size_t>(y) * w + x) * 4];
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    };
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < split; ++x) {
            out[static_cast<size_t>(y) * w + x] = at(x, y);
        }
        for (int x = 0; y * step < scene.height && split + x * step < w; ++x) {
            out[static_cast<size_t>(y) * w + split + x] = at(split + x * step, y * step);
        }
    }
    return out;
}

// A moving scene of 640 x 360 whose right half `map` puts on the second output, whose clock
// runs at half the rate, every step-th pixel; then the blobs stop. Once both outputs have shown
// the last frame they show all of it: a change an output skipped and never got damaged or read
// would stay on it for good.
void CatchesUpWithEverythingSkipped(platform::NativeWindow (*map)(int, int), int step) {
    TestWindows split = *X11TestWindows();
    split.map = map;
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

    std::vector<uint32_t> expected, shown;
    bool same = false;
    for (int extra = 0; extra < 60 && !same; ++extra) {
        scene.PlaceBlobs(Gliding(kFrames - 1));
        scene.Render(false, 2.0f * static_cast<float>(kFrames - 1));
        expected = Expected(scene, step);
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

TEST(SceneOutputs, AnOutputThatSkipsFramesCatchesUpWithEverythingItSkipped) {
    CatchesUpWithEverythingSkipped(gfx_test::MapWaylandSplitTestWindow, 1);
}

// The slow output at half the resolution reads what changed at full resolution and keeps every
// second pixel of it, in place (the wl_shm path; EGL window surfaces filter the part down on
// the GPU instead, which an exact comparison cannot follow).
TEST(SceneOutputs, AnOutputAtHalfTheResolutionCatchesUpWithEverythingItSkipped) {
    if (const char* forced = std::getenv("BLOBS_WINDOW_SURFACE"); forced && *forced == '1') {
        GTEST_SKIP() << "EGL window surfaces filter a part shown at a lower resolution";
    }
    CatchesUpWithEverythingSkipped(gfx_test::MapWaylandSplitHalfTestWindow, 2);
}

}  // namespace
