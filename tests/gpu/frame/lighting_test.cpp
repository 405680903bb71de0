// The effect's shortcuts leave the picture as the plain pipeline draws it: accumulation by
// copy and write-back (phase A copies the sums into the working copies, phase B writes them
// back plus the blob's footprint, no blending) and five full-screen lighting draws, each
// blended with the surface's own alpha.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plain_effect.h"
#include "scene_fixture.h"

namespace {

struct Drawn {
    std::vector<uint8_t> pixels;
    std::vector<float> sums[2];  // TexGBuffer 0 and 1 after the frame
};

using Places = std::vector<std::pair<float, float>>;

// Largest difference of a colour value, and how many values differ by more than 1.
void Compare(const std::vector<uint8_t>& fast, const std::vector<uint8_t>& plain, int* largest,
             int* differing, int* lit) {
    *largest = *differing = *lit = 0;
    for (size_t i = 0; i < fast.size(); i += 4) {
        *lit += plain[i] + plain[i + 1] + plain[i + 2] > 0;
        for (size_t k = i; k < i + 3; ++k) {
            const int d = std::abs(fast[k] - plain[k]);
            *largest = std::max(*largest, d);
            *differing += d > 1;
        }
    }
}

Drawn DrawScene(bool plainBlend, bool plainLight, int width, int height, float scale,
                const Places& places, float turn) {
    HeadlessScene scene;
    EXPECT_TRUE(scene.CreateDevice(width, height));
    EXPECT_TRUE(scene.Build(3, scale));
    Drawn drawn;
    std::vector<PlainTechnique> plain;
    if (plainBlend) {
        plain.push_back(PlainTechnique::Blend);
    }
    if (plainLight) {
        plain.push_back(PlainTechnique::Light);
        scene.effect.lightWholeFrame = true;
        scene.effect.lightEveryDraw = true;
    }
    if (!plain.empty() && !UseEffect(scene, PlainEffectSource(plain))) {
        return drawn;
    }
    scene.PlaceBlobs(places);
    scene.Render(false, turn);
    EXPECT_TRUE(scene.ReadBack());
    drawn.pixels = scene.pixels;
    for (int i = 0; i < 2; ++i) {
        gfx::Surface* surface = nullptr;
        EXPECT_TRUE(scene.effect.TexGBuffer[i]->GetSurfaceLevel(0, &surface));
        EXPECT_TRUE(scene.device->ReadSurface(surface, &drawn.sums[i]));
        gfx::SafeRelease(surface);
    }
    return drawn;
}

// The additive accumulation of the shrunk quads leaves the sums that copying and writing
// back over the whole quads leaves: equal, but for the last bits of a half float where the
// two ways round a sum of terms of either sign differently (about 1e-4 at most).
void ExpectSameSums(const Drawn& fast, const Drawn& plain) {
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(fast.sums[i].size(), plain.sums[i].size());
        int offBy = 0;
        for (size_t k = 0; k < fast.sums[i].size(); ++k) {
            const float a = fast.sums[i][k], b = plain.sums[i][k];
            if (a != b) {
                ++offBy;
                ASSERT_LE(std::fabs(a - b), std::fabs(b) / 256.0f + 1.5e-4f)
                    << "buffer " << i << " value " << k << ": " << a << " vs " << b;
            }
        }
        EXPECT_LE(offBy, static_cast<int>(fast.sums[i].size() / 100)) << "buffer " << i;
    }
}

// One blended draw with alpha 1 - (1 - a)^5 leaves what five blended draws of alpha a leave,
// but for the rounding to 8 bits that the five draws make after each draw, which the raised
// alpha amplifies on single faint edge pixels. A cut into a blob would differ by far more,
// over many pixels.
void ExpectSamePicture(const Drawn& fast, const Drawn& plain) {
    ASSERT_EQ(fast.pixels.size(), plain.pixels.size());
    ASSERT_FALSE(fast.pixels.empty());
    int largest, differing, lit;
    Compare(fast.pixels, plain.pixels, &largest, &differing, &lit);
    EXPECT_LE(largest, 32);
    EXPECT_LE(differing, static_cast<int>(fast.pixels.size() / 4 / 100));
    EXPECT_GT(lit, 10);
}

// Each shortcut on its own against the plain way, over blobs apart, merging and overlapping,
// partly off the edges, a small cluster (where the lighting covers a small part of the
// frame) and tiny blobs.
TEST(Lighting, ShortcutsMatchThePlainWay) {
    struct Case {
        int width, height;
        float scale;
        Places places;
    };
    const Places spread = {{-0.5f, 0.2f}, {0.3f, 0}, {0.3f, 0.1f}, {1.5f, 1.1f}, {-1.8f, -1.4f}};
    const Case cases[] = {
        {320, 240, 1.0f, spread},
        {640, 360, 0.5f, spread},
        {640, 360, 0.3f, {{0.6f, -0.4f}, {0.75f, -0.3f}}},
        {400, 300, 0.04f, spread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " s=" << c.scale);
        const Drawn fast = DrawScene(false, false, c.width, c.height, c.scale, c.places, 0.0f);
        ExpectSameSums(fast, DrawScene(true, false, c.width, c.height, c.scale, c.places, 0.0f));
        ExpectSamePicture(fast, DrawScene(false, true, c.width, c.height, c.scale, c.places, 0.0f));
    }
}

// Layouts as the simulation makes them (blobs anywhere on the plane, often touching, the
// scene turned): the shortcuts never cut into a blob.
TEST(Lighting, RandomLayoutsMatchThePlainWay) {
    BlobRandom random(20261216);
    for (int layout = 0; layout < 16; ++layout) {
        const RandomLayout l = NextRandomLayout(random);
        const Places& places = l.places;
        const float scale = l.scale;
        const float turn = l.turn;
        SCOPED_TRACE(testing::Message()
                     << "layout " << layout << " s=" << scale << " turn " << turn);
        const Drawn fast = DrawScene(false, false, 640, 360, scale, places, turn);
        ExpectSameSums(fast, DrawScene(true, false, 640, 360, scale, places, turn));
        ExpectSamePicture(fast, DrawScene(false, true, 640, 360, scale, places, turn));
    }
}

// The lighting drawn over the cover lights every pixel that the same lighting drawn over the
// whole frame lights, alike but for the rounding of positions interpolated over triangles of
// another size: on large frames (accumulated at a quarter), with blobs merging, off the
// edges, small and tiny, and on layouts as the simulation makes them.
TEST(Lighting, CoverLightsWhatTheWholeFrameLights) {
    struct Case {
        int width, height;
        float scale;
        Places places;
        float turn;
    };
    const Places spread = {{-0.5f, 0.2f}, {0.3f, 0}, {0.3f, 0.1f}, {1.5f, 1.1f}, {-1.8f, -1.4f}};
    const Places cluster = {{0.1f, 0.0f}, {1.0f, 0.35f}, {0.4f, -0.95f}, {-2.2f, 1.2f}};
    std::vector<Case> cases = {
        {1920, 1080, 0.9f, cluster, 40.0f}, {1920, 1080, 0.9f, spread, 300.0f},
        {1280, 720, 0.9f, spread, 0.0f},    {1920, 1080, 0.2f, cluster, 0.0f},
        {1281, 721, 0.08f, spread, 700.0f}, {320, 240, 1.0f, spread, 0.0f},
    };
    BlobRandom random(20261218);
    for (int layout = 0; layout < 6; ++layout) {
        const RandomLayout l = NextRandomLayout(random);
        cases.push_back({1280, 720, l.scale, l.places, l.turn});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " s=" << c.scale << " turn " << c.turn);
        std::vector<uint8_t> pictures[2];
        std::vector<uint8_t> covered(static_cast<size_t>(c.width) * c.height, 0);
        for (int whole = 0; whole < 2; ++whole) {
            HeadlessScene scene;
            ASSERT_TRUE(scene.CreateDevice(c.width, c.height));
            scene.effect.lightWholeFrame = whole == 1;
            ASSERT_TRUE(scene.Build(1, c.scale));
            scene.PlaceBlobs(c.places);
            scene.Render(false, c.turn);
            ASSERT_TRUE(scene.ReadBack());
            pictures[whole] = scene.pixels;
            // The squares the cover's points draw, cut at the frame's edges.
            for (const auto& draw : scene.effect.coverDraws) {
                for (size_t p = draw.first; whole == 0 && p < draw.first + draw.count; ++p) {
                    const CoverPoint& point = scene.effect.coverPoints[p];
                    const int x0 = std::max(static_cast<int>(point.x - point.side / 2), 0);
                    const int x1 = std::min(static_cast<int>(point.x + point.side / 2), c.width);
                    const int y0 = std::max(static_cast<int>(point.y - point.side / 2), 0);
                    const int y1 = std::min(static_cast<int>(point.y + point.side / 2), c.height);
                    for (int y = y0; y < y1; ++y) {
                        std::fill_n(&covered[static_cast<size_t>(y) * c.width + x0], x1 - x0, 1);
                    }
                }
            }
        }
        // Outside the cover the whole frame's lighting changed nothing either.
        int outside = 0;
        for (size_t i = 0; i < covered.size(); ++i) {
            outside += !covered[i] && std::memcmp(&pictures[0][4 * i], &pictures[1][4 * i], 3);
        }
        EXPECT_EQ(outside, 0);
        int largest, differing, lit;
        Compare(pictures[0], pictures[1], &largest, &differing, &lit);
        EXPECT_GT(lit, 10);
        EXPECT_LE(largest, 2);
    }
}

}  // namespace
