#include "platform/linux/wayland/scene_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::wayland::BufferDamage;
using platform::wayland::BufferSource;
using platform::wayland::LayOutScene;
using platform::wayland::OutputGeometry;
using platform::wayland::OutputPlacement;
using platform::wayland::PlaceOutput;
using platform::wayland::SceneGeometry;
using platform::wayland::SceneRect;

TEST(SceneLayoutTest, SceneIsTheBoundingBoxAtTheLargestScale) {
    struct Case {
        const char* name;
        std::vector<OutputGeometry> outputs;
        SceneGeometry expected;
    };
    const Case cases[] = {
        {"one output", {{0, 0, 1280, 720, 1}}, {0, 0, 1, 1280, 720}},
        {"side by side, different heights",
         {{0, 0, 1280, 720, 1}, {1280, 0, 1024, 768, 1}},
         {0, 0, 1, 2304, 768}},
        {"negative position",
         {{-1024, 100, 1024, 768, 1}, {0, 0, 800, 600, 1}},
         {-1024, 0, 1, 1824, 868}},
        {"scale 2 alone: the full pixel size", {{0, 0, 640, 360, 2}}, {0, 0, 2, 1280, 720}},
        {"mixed scales take the larger",
         {{0, 0, 640, 360, 2}, {640, 0, 800, 600, 1}},
         {0, 0, 2, 2880, 1200}},
        {"outputs with no size are left out",
         {{0, 0, 0, 0, 1}, {10, 20, 100, 50, 1}},
         {10, 20, 1, 100, 50}},
        {"no output", {}, {0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const SceneGeometry s = LayOutScene(c.outputs);
        EXPECT_EQ(s.originX, c.expected.originX) << c.name;
        EXPECT_EQ(s.originY, c.expected.originY) << c.name;
        EXPECT_EQ(s.scale, c.expected.scale) << c.name;
        EXPECT_EQ(s.width, c.expected.width) << c.name;
        EXPECT_EQ(s.height, c.expected.height) << c.name;
    }
}

TEST(SceneLayoutTest, EachOutputShowsItsPartAtItsPixelSize) {
    struct Case {
        const char* name;
        SceneGeometry scene;
        OutputGeometry output;
        int pixelWidth, pixelHeight, step;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {"the right of two",
         {0, 0, 1, 2304, 768},
         {1280, 0, 1024, 768, 1},
         1024,
         768,
         1,
         1280,
         0,
         2304,
         768},
        {"the shorter of two: its top part",
         {0, 0, 1, 2304, 768},
         {0, 0, 1280, 720, 1},
         1280,
         720,
         1,
         0,
         0,
         1280,
         720},
        {"scale 2: twice the logical size",
         {0, 0, 2, 1280, 720},
         {0, 0, 640, 360, 2},
         1280,
         720,
         1,
         0,
         0,
         1280,
         720},
        {"scale 1 beside scale 2: every second scene pixel",
         {0, 0, 2, 2880, 1200},
         {640, 0, 800, 600, 1},
         800,
         600,
         2,
         1280,
         0,
         2880,
         1200},
        {"origin moved",
         {-1024, 0, 1, 1824, 868},
         {0, 0, 800, 600, 1},
         800,
         600,
         1,
         1024,
         0,
         1824,
         600},
        // Added after the scene was laid out: the nearest part of the scene, moved inside,
        // and where the scene is smaller, cut (the rest of the buffer stays black).
        {"added to the right",
         {0, 0, 1, 1280, 720},
         {1280, 0, 800, 600, 1},
         800,
         600,
         1,
         480,
         0,
         1280,
         600},
        {"added, larger than the scene",
         {0, 0, 1, 1280, 720},
         {1280, 0, 1920, 1080, 1},
         1920,
         1080,
         1,
         0,
         0,
         1280,
         720},
        {"not configured yet", {0, 0, 1, 1280, 720}, {0, 0, 0, 0, 1}, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto p = PlaceOutput(c.scene, c.output);
        EXPECT_EQ(p.pixelWidth, c.pixelWidth) << c.name;
        EXPECT_EQ(p.pixelHeight, c.pixelHeight) << c.name;
        EXPECT_EQ(p.step, c.step) << c.name;
        EXPECT_EQ(p.source.left, c.left) << c.name;
        EXPECT_EQ(p.source.top, c.top) << c.name;
        EXPECT_EQ(p.source.right, c.right) << c.name;
        EXPECT_EQ(p.source.bottom, c.bottom) << c.name;
    }
}

// The damage on an output's buffer is exactly its pixels whose scene pixel changed: none left
// out (the compositor would keep a stale row or column), none added.
const OutputPlacement kPlacements[] = {
    {64, 48, 1, {0, 0, 64, 48}},    // at its own scale
    {40, 30, 2, {16, 32, 96, 92}},  // scale 1 in a scale-2 scene
    {30, 20, 3, {0, 0, 90, 60}},    // scale 1 in a scale-3 scene
    {30, 20, 3, {21, 9, 111, 69}},  // the same, placed off the origin
    {30, 20, 3, {0, 0, 80, 50}},    // the scene ends before the buffer does
};
const SceneRect kDamages[] = {
    {32, 0, 64, 16},     {16, 16, 48, 48}, {0, 0, 200, 200},     {33, 10, 34, 11},
    {100, 60, 200, 200}, {-50, -50, 1, 1}, {200, 200, 300, 300},
};

TEST(SceneLayoutTest, BufferDamageHoldsEveryBufferPixelShowingADamagedScenePixel) {
    for (const OutputPlacement& p : kPlacements) {
        for (const SceneRect& d : kDamages) {
            const SceneRect got = BufferDamage(p, d);
            const bool empty = got.right <= got.left || got.bottom <= got.top;
            for (int y = 0; y < p.pixelHeight; ++y) {
                for (int x = 0; x < p.pixelWidth; ++x) {
                    const int sx = p.source.left + x * p.step, sy = p.source.top + y * p.step;
                    const bool shown = sx < p.source.right && sy < p.source.bottom;
                    const bool changed =
                        shown && sx >= d.left && sx < d.right && sy >= d.top && sy < d.bottom;
                    const bool inside =
                        !empty && x >= got.left && x < got.right && y >= got.top && y < got.bottom;
                    ASSERT_EQ(inside, changed)
                        << "step " << p.step << ", source left " << p.source.left << ", damage ["
                        << d.left << "," << d.top << "-" << d.right << "," << d.bottom
                        << "], buffer pixel " << x << "," << y;
                }
            }
        }
    }
}

// The scene pixels read for a damaged part of a buffer hold the scene pixel of each of its
// buffer pixels, every step-th one in each direction, and nothing outside the output's source
// (a read past the frame would fail or show another output's part).
TEST(SceneLayoutTest, BufferSourceHoldsTheScenePixelOfEveryBufferPixelAndStaysInTheSource) {
    for (const OutputPlacement& p : kPlacements) {
        for (const SceneRect& d : kDamages) {
            const SceneRect b = BufferDamage(p, d);
            if (b.right <= b.left || b.bottom <= b.top) {
                continue;
            }
            const SceneRect read = BufferSource(p, b);
            EXPECT_TRUE(read.left >= p.source.left && read.top >= p.source.top &&
                        read.right <= p.source.right && read.bottom <= p.source.bottom)
                << "step " << p.step << ", damage [" << d.left << "," << d.top << "]";
            for (int y = b.top; y < b.bottom; ++y) {
                for (int x = b.left; x < b.right; ++x) {
                    // Buffer pixel (x, y) is the read's pixel at its offset times the step.
                    const int sx = p.source.left + x * p.step, sy = p.source.top + y * p.step;
                    ASSERT_EQ(sx, read.left + (x - b.left) * p.step);
                    ASSERT_EQ(sy, read.top + (y - b.top) * p.step);
                    ASSERT_TRUE(sx < read.right && sy < read.bottom)
                        << "step " << p.step << ", buffer pixel " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
