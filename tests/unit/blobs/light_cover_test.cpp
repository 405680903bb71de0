// The lighting's cover: every pixel where the blobs' summed footprints can show some of the
// surface lies in it, and it hugs the surface.

#include "blobs/light_cover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// exp(-2). A lone gaussian exp(-8 r²) falls to this value at r = 0.5, which puts the edge of its
// surface at half the quad's half-size.
constexpr float kThreshold = 0.1353353f;

// A finished cover in two forms: the rectangles as built and a mark per pixel, with the number of
// marked pixels as the area.
struct Cover {
    std::vector<CoverRect> rects;
    std::vector<uint8_t> inside;  // per pixel
    long area = 0;
};

// Runs BuildLightCover and checks what holds for any cover: rectangles are not empty, lie inside
// the frame and never share a pixel. The upper ends x1 and y1 are exclusive.
Cover Build(const std::vector<BlobQuadOnScreen>& quads, int width, int height,
            float accumulationPixel) {
    Cover cover;
    cover.rects.resize(LightCoverCapacity(width, height));
    // The inner call sees the full capacity as its room; its result, the number of rectangles
    // written, then cuts the vector to size.
    cover.rects.resize(BuildLightCover(quads.data(), static_cast<int>(quads.size()), width, height,
                                       accumulationPixel, cover.rects.data(), cover.rects.size()));
    cover.inside.assign(static_cast<size_t>(width) * height, 0);
    for (const CoverRect& r : cover.rects) {
        EXPECT_TRUE(r.x0 >= 0 && r.x0 < r.x1 && r.x1 <= width);
        EXPECT_TRUE(r.y0 >= 0 && r.y0 < r.y1 && r.y1 <= height);
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                uint8_t& in = cover.inside[static_cast<size_t>(y) * width + x];
                EXPECT_EQ(in, 0) << "rectangles overlap at " << x << "," << y;
                in = 1;
                ++cover.area;
            }
        }
    }
    return cover;
}

// The summed gaussians at the pixel's centre and whether a pixel there can show coverage:
// above the threshold less half the most the sum changes per pixel.
bool CanShow(const std::vector<BlobQuadOnScreen>& quads, int x, int y) {
    float sum = 0.0f, slope = 0.0f;
    for (const BlobQuadOnScreen& q : quads) {
        const float r = std::hypot(x + 0.5f - q.x, y + 0.5f - q.y) / q.halfSize;
        // Past 0.8 of the half-size a blob counts for nothing; the gaussian there is about 0.006.
        // The half-size test also drops a quad of size 0, for which r is not a usable number.
        if (q.halfSize > 0.0f && r < 0.8f) {
            sum += std::exp(-8.0f * r * r);
            // exp(-8 r²) is steepest at r = 0.25, about 2.43 per unit of r, so 4.3 over the
            // half-size is a generous bound per pixel.
            slope += 4.3f / q.halfSize;
        }
    }
    // A half-size of 261 gives a slope of 0.0165 and a limit of about 0.127. For a half-size of 3
    // the slope is 1.43; the cap holds the limit at half the threshold, where it would otherwise
    // turn negative and let in every pixel within reach.
    return sum > kThreshold - 0.5f * std::min(slope, kThreshold);
}

// Looks for gaps alone; too large a cover passes here and is caught by HugsTheSurface. Misses are
// summed so that a bad cover gives one failure, not thousands.
void ExpectCovers(const std::vector<BlobQuadOnScreen>& quads, int width, int height,
                  float accumulationPixel) {
    const Cover cover = Build(quads, width, height, accumulationPixel);
    long missed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            missed += CanShow(quads, x, y) && !cover.inside[static_cast<size_t>(y) * width + x];
        }
    }
    EXPECT_EQ(missed, 0);
}

TEST(LightCover, CoversEveryPixelThatCanShowTheSurface) {
    struct Case {
        const char* name;
        int width, height;
        float accumulationPixel;
        std::vector<BlobQuadOnScreen> quads;
    };
    const Case cases[] = {
        {"lone", 1920, 1080, 4, {{960, 540, 261}}},
        {"merging", 1920, 1080, 4, {{800, 500, 261}, {1010, 560, 261}, {900, 700, 230}}},
        {"off the edges", 1280, 720, 2, {{-60, 100, 174}, {1300, 730, 174}, {640, -90, 120}}},
        {"tiny", 1920, 1080, 1, {{300.5f, 200.25f, 3}, {310, 204, 4}, {1500, 900, 23}}},
        {"preview", 200, 150, 2, {{100, 75, 40}, {20, 20, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectCovers(c.quads, c.width, c.height, c.accumulationPixel);
    }
    // The fixed seed repeats the same layouts, so a failing layout number can be run again.
    std::mt19937 random(20261216);
    // Centres reach a fifth of the frame beyond every edge, x from -128 to 768 here, and
    // half-sizes run from 1 to 150.
    std::uniform_real_distribution<float> along(-0.2f, 1.2f), size(2.0f, 300.0f);
    for (int layout = 0; layout < 20; ++layout) {
        SCOPED_TRACE(layout);
        std::vector<BlobQuadOnScreen> quads;
        for (int b = 0; b < 5; ++b) {
            quads.push_back({along(random) * 640, along(random) * 360, size(random) * 0.5f});
        }
        ExpectCovers(quads, 640, 360, 2);
    }
}

// A lone blob's surface is a disc of half its quad's half-size: the cover is little more.
TEST(LightCover, HugsTheSurface) {
    for (float halfSize : {261.0f, 120.0f}) {
        const Cover cover = Build({{960, 540, halfSize}}, 1920, 1080, 4);
        // For 261 the radius is 130.5 and the disc about 53,500 pixels, so the cover may take up
        // to about 80,250.
        const double disc = 3.14159 * (0.5 * halfSize) * (0.5 * halfSize);
        EXPECT_GT(cover.area, disc);
        EXPECT_LT(cover.area, disc * 1.5) << halfSize;
    }
}

TEST(LightCover, NothingToCover) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Quads far off the frame, empty or not finite add nothing.
    EXPECT_EQ(Build({{-2000, 500, 261},
                     {960, 540, 0},
                     {nan, 10, 50},
                     {10, inf, 50},
                     {500, 500, nan},
                     {500, 500, -30}},
                    1920, 1080, 4)
                  .area,
              0);
    CoverRect rect{};
    const BlobQuadOnScreen quad{10, 10, 50};
    // The quad lies over the frame's corner and there is room for one rectangle, so the 0 comes
    // from the empty or negative frame size.
    EXPECT_EQ(BuildLightCover(&quad, 1, 0, 100, 1, &rect, 1), 0u);
    EXPECT_EQ(BuildLightCover(&quad, 1, 100, -1, 1, &rect, 1), 0u);
    EXPECT_EQ(LightCoverCapacity(0, 100), 0u);
}

// Never more rectangles than there is room for.
TEST(LightCover, StopsWhenFull) {
    std::vector<BlobQuadOnScreen> quads;
    for (int b = 0; b < 5; ++b) {
        // Centres 300 apart with surfaces of radius 20 cannot share a rectangle closely, so five
        // blobs need more than the three places offered.
        quads.push_back({100.0f + 300.0f * b, 540, 40});
    }
    // The fourth rectangle is a guard behind the three that may be written; its -1 must survive.
    std::vector<CoverRect> rects(4, CoverRect{-1, -1, -1, -1});
    EXPECT_EQ(BuildLightCover(quads.data(), 5, 1920, 1080, 4, rects.data(), 3), 3u);
    EXPECT_EQ(rects[3].x0, -1);
}

}  // namespace

namespace {

struct PointsCase {
    int32_t width, height, largestSide;
    std::vector<CoverRect> rects;
};

// How often each pixel of the frame is drawn by the points (squares cut at the frame's edges).
std::vector<int> DrawnPixels(const std::vector<CoverPoint>& points, int32_t width, int32_t height) {
    std::vector<int> drawn(static_cast<size_t>(width) * height, 0);
    for (const CoverPoint& p : points) {
        const float half = p.side / 2;
        for (int32_t y = std::max(0, static_cast<int32_t>(p.y - half));
             y < std::min(height, static_cast<int32_t>(p.y + half)); ++y) {
            for (int32_t x = std::max(0, static_cast<int32_t>(p.x - half));
                 x < std::min(width, static_cast<int32_t>(p.x + half)); ++x) {
                ++drawn[static_cast<size_t>(y) * width + x];
            }
        }
    }
    return drawn;
}

// The points draw every pixel of the lit tiles inside the frame once and nothing else; each
// point is a square of a power-of-two side no larger than the limit, whose centre lies inside
// the frame (the rasterizer drops a point whose centre lies outside). Frames cut tiles at the
// edges by 1, 7, 8, 9 and 15 pixels, frames smaller than a tile, limits down to single pixels.
TEST(LightCoverPoints, DrawEveryLitPixelOnceWithCentresInside) {
    const std::vector<CoverRect> runs = {
        {0, 0, 48, 16}, {16, 16, 160, 32}, {0, 32, 160, 48}, {32, 48, 64, 64}, {128, 48, 160, 64}};
    const std::vector<PointsCase> cases = {
        {1920, 1080, 128, {{0, 0, 1920, 1080}}},
        {1281, 721, 128, {{0, 0, 1281, 721}}},
        {1927, 1079, 64, {{1792, 896, 1927, 1079}, {0, 1072, 1927, 1079}}},
        {1289, 713, 16, {{1280, 704, 1289, 713}, {0, 0, 16, 16}}},
        {160, 64, 128, runs},
        {151, 57, 32, runs},
        {160, 64, 8, runs},
        {10, 7, 128, {{0, 0, 10, 7}}},
        {10, 7, 1, {{0, 0, 10, 7}}},
        {1, 1, 128, {{0, 0, 1, 1}}},
        {1024, 1024, 128, {}},
    };
    for (const PointsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " up to " << c.largestSide
                                        << ", " << c.rects.size() << " rectangles");
        std::vector<uint8_t> tiles(CoverTileCount(c.width, c.height));
        std::vector<CoverPoint> points(CoverPointCapacity(c.width, c.height, c.largestSide));
        points.resize(BuildCoverPoints(c.rects.data(), c.rects.size(), c.width, c.height,
                                       c.largestSide, tiles.data(), points.data()));
        for (const CoverPoint& p : points) {
            const auto side = static_cast<int32_t>(p.side);
            ASSERT_TRUE(side >= 1 && side <= c.largestSide && (side & (side - 1)) == 0) << side;
            ASSERT_TRUE(p.x > 0 && p.x < c.width && p.y > 0 && p.y < c.height)
                << p.x << ", " << p.y << " side " << side;
        }
        std::vector<int> lit(static_cast<size_t>(c.width) * c.height, 0);
        for (const CoverRect& r : c.rects) {
            for (int32_t y = r.y0; y < std::min(r.y1, c.height); ++y) {
                for (int32_t x = r.x0; x < std::min(r.x1, c.width); ++x) {
                    lit[static_cast<size_t>(y) * c.width + x] = 1;
                }
            }
        }
        const std::vector<int> drawn = DrawnPixels(points, c.width, c.height);
        int wrong = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            wrong += drawn[i] != lit[i];
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Whole aligned blocks of lit tiles become single squares (fewer points for the rasterizer to
// test along their edges), up to the limit; blocks cut by the frame's edge do not.
TEST(LightCoverPoints, WholeBlocksTakeOneSquare) {
    struct Case {
        int32_t width, height, largestSide;
        CoverRect rect;
        size_t points;
    };
    const Case cases[] = {
        {256, 256, 128, {0, 0, 256, 256}, 4},  // four 8 x 8 blocks
        {256, 256, 64, {0, 0, 256, 256}, 16},  // limited to 4 x 4 tiles
        // Rows 0-7: two 8 x 8 blocks; 8-11: four 4 x 4; 12-13: eight 2 x 2; row 14: 16 tiles.
        {256, 256, 128, {0, 0, 256, 240}, 2 + 4 + 8 + 16},
        // The last column of tiles is cut: one 8 x 8 block, two 4 x 4, four 2 x 2 and the 16 tiles
        // of the last two columns.
        {255, 128, 128, {0, 0, 255, 128}, 1 + 2 + 4 + 16},
        {16, 16, 8, {0, 0, 16, 16}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " up to " << c.largestSide
                                        << ", rows to " << c.rect.y1);
        std::vector<uint8_t> tiles(CoverTileCount(c.width, c.height));
        std::vector<CoverPoint> points(CoverPointCapacity(c.width, c.height, c.largestSide));
        EXPECT_EQ(BuildCoverPoints(&c.rect, 1, c.width, c.height, c.largestSide, tiles.data(),
                                   points.data()),
                  c.points);
    }
}

TEST(LightCoverPoints, LimitFollowsTheDevicesLargestPoint) {
    const std::pair<float, int32_t> cases[] = {
        {255.0f, 128}, {128.0f, 128}, {127.9f, 64},
        {64.0f, 64},   {17.0f, 16},   {8.0f, 8},
        {1.0f, 1},     {0.0f, 1},     {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& [maxPointSize, limit] : cases) {
        EXPECT_EQ(CoverSquareLimit(maxPointSize), limit) << maxPointSize;
    }
}

}  // namespace
