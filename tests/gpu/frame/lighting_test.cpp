// The effect's shortcuts leave the picture as the plain pipeline draws it: accumulation by
// copy and write-back (phase A copies the sums into the working copies, phase B writes them
// back plus the blob's footprint, no blending), every texel of the shading target shaded, and
// five full-screen lighting draws, each blended with the surface's own alpha; for frames lit
// straight from the sums and for frames lit from the shaded texels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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
                const Places& places, float turn, Shading shading) {
    HeadlessScene scene;
    EXPECT_TRUE(scene.CreateDevice(width, height));
    scene.effect.shading = shading;
    EXPECT_TRUE(scene.Build(3, scale));
    Drawn drawn;
    std::vector<PlainTechnique> plain;
    if (plainBlend) {
        plain.push_back(PlainTechnique::Blend);
    }
    if (plainLight && shading == Shading::HalfResolution) {
        plain.push_back(PlainTechnique::Shade);
        plain.push_back(PlainTechnique::LightShaded);
    } else if (plainLight) {
        plain.push_back(PlainTechnique::Light);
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
// but for the rounding to 8 bits that the five draws make after each draw. Where tiny blobs
// make the edge distance change by several pixels per shaded texel, the two ways' rounding of
// it moves single faint edge pixels a little further, which the raised alpha amplifies. A cut
// into a blob would differ by far more, over many pixels.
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
    for (Shading shading : {Shading::EveryPixel, Shading::HalfResolution}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " s=" << c.scale
                                            << " shaded at the accumulation's resolution "
                                            << (shading == Shading::HalfResolution));
            const Drawn fast =
                DrawScene(false, false, c.width, c.height, c.scale, c.places, 0.0f, shading);
            ExpectSameSums(
                fast, DrawScene(true, false, c.width, c.height, c.scale, c.places, 0.0f, shading));
            ExpectSamePicture(
                fast, DrawScene(false, true, c.width, c.height, c.scale, c.places, 0.0f, shading));
        }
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
        const Shading shading = layout % 2 ? Shading::HalfResolution : Shading::EveryPixel;
        const Drawn fast = DrawScene(false, false, 640, 360, scale, places, turn, shading);
        ExpectSameSums(fast, DrawScene(true, false, 640, 360, scale, places, turn, shading));
        ExpectSamePicture(fast, DrawScene(false, true, 640, 360, scale, places, turn, shading));
    }
}

}  // namespace
