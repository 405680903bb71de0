// What a frame clears and presents when the back buffer keeps the last frame: everything that
// can differ from the last frame lies in it, the frame goes whole where it must, and the
// region stays near what the frame draws.

#include "blobs/frame_damage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kWidth = 200, kHeight = 120;  // not whole tiles: the last column and row are cut

// A per-pixel map of the rectangles (counting overlaps).
std::vector<int> Paint(const gfx::DirtyRegion& region, int width = kWidth, int height = kHeight) {
    std::vector<int> map(static_cast<size_t>(width) * height, 0);
    for (uint32_t i = 0; i < region.count; ++i) {
        const gfx::Rect& r = region.rects[i];
        EXPECT_TRUE(r.left >= 0 && r.left < r.right && r.right <= width) << i;
        EXPECT_TRUE(r.top >= 0 && r.top < r.bottom && r.bottom <= height) << i;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                ++map[static_cast<size_t>(y) * width + x];
            }
        }
    }
    return map;
}

bool Inside(const std::vector<int>& map, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (map[static_cast<size_t>(y) * kWidth + x] == 0) {
                return false;
            }
        }
    }
    return true;
}

long Area(const std::vector<int>& map) {
    long area = 0;
    for (int v : map) {
        area += v;
    }
    return area;
}

// The content keeps a pointer to `lit`.
FrameDamage::Content Frame(const std::vector<CoverRect>& lit) {
    FrameDamage::Content c;
    c.width = kWidth;
    c.height = kHeight;
    c.lit = lit.data();
    c.litCount = lit.size();
    return c;
}

TEST(FrameDamage, CoversThisAndTheLastFrameAndNothingTwice) {
    FrameDamage damage;
    const std::vector<CoverRect> first{{16, 16, 48, 32}, {16, 32, 64, 48}};
    const std::vector<CoverRect> second{{112, 64, 160, 96}};
    FrameDamage::Content c = Frame(first);
    c.overlays[0] = gfx::Rect{5, 100, 29, 112};  // the logo, off the tile grid
    EXPECT_TRUE(damage.Next(c).whole);           // a new device's first frame

    c = Frame(second);
    c.overlays[0] = gfx::Rect{5, 100, 29, 112};
    const FrameDamage::Plan& plan = damage.Next(c);
    ASSERT_FALSE(plan.whole);
    EXPECT_TRUE(plan.clearColor);
    const std::vector<int> map = Paint(plan.dirty);
    for (int v : map) {
        ASSERT_LE(v, 1) << "a pixel is cleared and read back twice";
    }
    for (const auto& r : {first[0], first[1], second[0]}) {
        EXPECT_TRUE(Inside(map, r.x0, r.y0, r.x1, r.y1)) << r.x0 << "," << r.y0;
    }
    EXPECT_TRUE(Inside(map, 5, 100, 29, 112));
    // Tiles: 2x1 + 3x1 + 3x2 + the logo's two tiles.
    EXPECT_EQ(Area(map), (2 + 3 + 6 + 2) * 16L * 16L);
    // Rows with the same run are one rectangle.
    EXPECT_EQ(plan.dirty.count, 4u);
    EXPECT_EQ(Paint(plan.depth), map);

    // The third frame no longer holds the first frame's cover.
    c = Frame({});
    EXPECT_EQ(Area(Paint(damage.Next(c).dirty)), (6 + 2) * 16L * 16L);
    EXPECT_EQ(damage.Next(c).dirty.count, 0u);  // nothing drawn, nothing changed
}

TEST(FrameDamage, WholeFrames) {
    const std::vector<CoverRect> lit{{32, 32, 64, 64}};
    struct Case {
        const char* name;
        bool measuring[3];
        bool reset;
        bool whole[3];
    };
    const Case cases[] = {
        {"steady", {false, false, false}, false, {true, false, false}},
        {"blanking begins", {false, true, true}, false, {true, true, false}},
        {"blanking ends", {true, true, false}, false, {true, false, true}},
        {"reset (new device)", {false, false, false}, true, {true, false, true}},
    };
    for (const Case& k : cases) {
        FrameDamage damage;
        for (int f = 0; f < 3; ++f) {
            if (k.reset && f == 2) {
                damage.Reset();
            }
            FrameDamage::Content c = Frame(lit);
            c.measuring = k.measuring[f];
            EXPECT_EQ(damage.Next(c).whole, k.whole[f]) << k.name << " frame " << f;
        }
    }
}

TEST(FrameDamage, OverOpaquePicturesNoColourClearAndDepthOnlyWhereLit) {
    FrameDamage damage;
    const std::vector<CoverRect> first{{32, 32, 64, 48}}, second{{96, 32, 112, 48}};
    FrameDamage::Content c = Frame(first);
    c.overlays[0] = gfx::Rect{5, 100, 29, 112};
    c.opaqueBackground = true;
    for (int f = 0; f < 2; ++f) {
        const FrameDamage::Plan& plan = damage.Next(c);
        EXPECT_EQ(plan.whole, f == 0) << f;  // a first frame, then what is drawn over it
        EXPECT_FALSE(plan.clearColor);
        ASSERT_FALSE(plan.depthWhole);
        EXPECT_EQ(Area(Paint(plan.depth)), (f == 0 ? 2 : 1) * 16L * 16L);
        c = Frame(second);
        c.overlays[0] = gfx::Rect{5, 100, 29, 112};
        c.opaqueBackground = true;
    }
    EXPECT_EQ(Area(Paint(damage.LastPlan().dirty)), (2 + 1 + 2) * 16L * 16L);
    // Blanked over pictures: cleared whole, every frame.
    c.measuring = true;
    EXPECT_TRUE(damage.Next(c).whole);
    EXPECT_TRUE(damage.Next(c).whole);
    c.measuring = false;
    damage.Next(c);
    // The pictures go: every pixel showed one, so every pixel is cleared.
    c.opaqueBackground = false;
    const FrameDamage::Plan& plan = damage.Next(c);
    EXPECT_TRUE(plan.whole);
    EXPECT_TRUE(plan.clearColor);
    EXPECT_TRUE(plan.depthWhole);
}

TEST(FrameDamage, SizeChangeStartsWhole) {
    FrameDamage damage;
    const std::vector<CoverRect> lit{{0, 0, 16, 16}};
    FrameDamage::Content c = Frame(lit);
    damage.Next(c);
    EXPECT_FALSE(damage.Next(c).whole);
    c.width = 64;
    c.height = 64;
    EXPECT_TRUE(damage.Next(c).whole);
    const FrameDamage::Plan& plan = damage.Next(c);
    EXPECT_FALSE(plan.whole);
    EXPECT_EQ(Area(Paint(plan.dirty, 64, 64)), 16L * 16L);
}

}  // namespace
