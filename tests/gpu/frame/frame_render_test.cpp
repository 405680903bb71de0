// Frames read back from a headless device: the measuring blank, blobs where the simulation
// puts them and in the scheme's colours, merging blobs, the logo, the render-target modes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "blobs/frame.h"
#include "blobs/picture_fade.h"
#include "scene_fixture.h"

namespace {

struct Colour {
    double r = 0, g = 0, b = 0;
};

// Mean colour of the covered pixels inside a rectangle.
Colour MeanCovered(const HeadlessScene& scene, int x0, int y0, int x1, int y1, int* count) {
    Colour sum;
    *count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, scene.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, scene.width); ++x) {
            if (scene.Covered(x, y)) {
                const Rgba p = scene.Pixel(x, y);
                sum.r += p.r;
                sum.g += p.g;
                sum.b += p.b;
                ++*count;
            }
        }
    }
    if (*count > 0) {
        sum.r /= *count;
        sum.g /= *count;
        sum.b /= *count;
    }
    return sum;
}

double Distance(const Colour& a, const Colour& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

// Covered pixels along row y between x0 and x1, as runs: how many separate runs, and the
// total count.
void CoveredRuns(const HeadlessScene& scene, int y, int* runs, int* covered) {
    *runs = 0;
    *covered = 0;
    bool inside = false;
    for (int x = 0; x < scene.width; ++x) {
        const bool c = scene.Covered(x, y);
        if (c && !inside) {
            ++*runs;
        }
        *covered += c;
        inside = c;
    }
}

// While the start-up test measures, a frame runs every stage but shows black; the next
// frame shows the blobs and the logo.
TEST(FrameRender, MeasuringFrameIsBlack) {
    HeadlessScene scene;
    ASSERT_TRUE(scene.CreateDevice(640, 480));
    ASSERT_TRUE(scene.Build());
    scene.PlaceBlobs({{0, 0}, {1, 0.5f}, {-1, -0.5f}});
    scene.Render(true);
    ASSERT_TRUE(scene.ReadBack());
    for (size_t i = 0; i < scene.pixels.size(); i += 4) {
        ASSERT_EQ(scene.pixels[i] + scene.pixels[i + 1] + scene.pixels[i + 2], 0)
            << "pixel " << i / 4;
    }
    scene.Render(false);
    ASSERT_TRUE(scene.ReadBack());
    EXPECT_TRUE(scene.Covered(320, 240));
}

// The warm-up before the render thread draws and shows black and moves nothing: the rotation,
// the blobs and the picture fade are where they were, so the first real frame is the first
// step of the animation.
TEST(FrameRender, WarmUpShowsBlackAndMovesNothing) {
    HeadlessScene scene;
    ASSERT_TRUE(scene.CreateDevice(640, 480));
    ASSERT_TRUE(scene.Build());
    scene.PlaceBlobs({{0, 0}, {1, 0.5f}});
    scene.effect.simulation.velocities[0][0] = 0.01f;
    SetRotationAccumulator(12.5f);
    PictureFade() = PictureFadeState{1, 2, 0.25f};
    const BlobSimulation before = scene.effect.simulation;

    WarmUpFrame(scene.view);

    EXPECT_EQ(RotationAccumulator(), 12.5f);
    EXPECT_EQ(std::memcmp(&before, &scene.effect.simulation, sizeof before), 0);
    EXPECT_EQ(PictureFade().currentPicture, 1u);
    EXPECT_EQ(PictureFade().fade, 0.25f);
    ASSERT_TRUE(scene.ReadBack());
    for (size_t i = 0; i < scene.pixels.size(); i += 4) {
        ASSERT_EQ(scene.pixels[i] + scene.pixels[i + 1] + scene.pixels[i + 2], 0)
            << "pixel " << i / 4;
    }
    PictureFade() = PictureFadeState{};
}

// Each blob shows as a round liquid body about the centre of its quad; the quad's corners
// and the space between far-apart blobs stay black (no picture, ShowImages off).
TEST(FrameRender, BlobsAppearWhereTheSimulationPutsThem) {
    HeadlessScene scene;
    ASSERT_TRUE(scene.CreateDevice(640, 480));
    ASSERT_TRUE(scene.Build(0, 0.6f));
    const std::vector<std::pair<float, float>> places = {{-1.6f, -1.2f}, {0, 0}, {1.6f, 1.2f}};
    scene.PlaceBlobs(places);
    scene.Render();
    ASSERT_TRUE(scene.ReadBack());
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(testing::Message() << "blob " << b);
        float x0, y0, x1, y1;
        scene.BlobQuad(b, &x0, &y0, &x1, &y1);
        const int cx = static_cast<int>(std::lround((x0 + x1) / 2));
        const int cy = static_cast<int>(std::lround((y0 + y1) / 2));
        const float half = (x1 - x0) / 2;
        EXPECT_TRUE(scene.Covered(cx, cy));
        // The body reaches out to about half of the quad's half-size, evenly on all sides.
        const int in = static_cast<int>(half * 0.4f);
        const int out = static_cast<int>(half * 0.6f) + 1;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            EXPECT_TRUE(scene.Covered(cx + dx * in, cy + dy * in)) << dx << "," << dy;
            EXPECT_FALSE(scene.Covered(cx + dx * out, cy + dy * out)) << dx << "," << dy;
        }
        EXPECT_FALSE(scene.Covered(static_cast<int>(x0) + 2, static_cast<int>(y0) + 2));
    }
    // The middle blob is at the centre; a larger world y lies lower on the screen.
    float ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    scene.BlobQuad(1, &ax0, &ay0, &ax1, &ay1);
    scene.BlobQuad(2, &bx0, &by0, &bx1, &by1);
    EXPECT_NEAR((ax0 + ax1) / 2, 320, 1);
    EXPECT_NEAR((ay0 + ay1) / 2, 240, 1);
    EXPECT_GT(by0 + by1, ay0 + ay1);
    EXPECT_FALSE(scene.Covered(320, 60));
}

// A DDS cube map of 4 x 4 texels per face, every texel of one 8-bit colour.
std::vector<uint8_t> SolidCubeMap(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> dds(128 + 6 * 4 * 4 * 4, 0);
    auto put = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            dds[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    put(0, 0x20534444);                // "DDS "
    put(4, 124);                       // header size
    put(8, 0x1 | 0x2 | 0x4 | 0x1000);  // caps, height, width, pixel format
    put(12, 4);                        // height
    put(16, 4);                        // width
    put(20, 16);                       // pitch
    put(76, 32);                       // pixel format size
    put(80, 0x41);                     // RGB with alpha
    put(88, 32);                       // bits per texel
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, 0xFF000000);
    put(108, 0x1008);          // texture, complex
    put(112, 0x200 | 0xFC00);  // cube map with all six faces
    for (size_t i = 128; i < dds.size(); i += 4) {
        dds[i] = b;
        dds[i + 1] = g;
        dds[i + 2] = r;
        dds[i + 3] = 255;
    }
    return dds;
}

// The blobs reflect their environment: with the cube map swapped for a plain green one and
// then a plain blue one, the blobs turn green and blue; the four schemes give four clearly
// different looks.
TEST(FrameRender, BlobsTakeTheSchemesColours) {
    HeadlessScene scene;
    ASSERT_TRUE(scene.CreateDevice(320, 240));
    const std::vector<std::pair<float, float>> places = {
        {-0.9f, -0.6f}, {0.9f, -0.6f}, {-0.9f, 0.6f}, {0.9f, 0.6f}};

    Colour plain[2];
    const uint8_t plainColours[2][3] = {{0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(scene.Build(0));
        const std::vector<uint8_t> dds =
            SolidCubeMap(plainColours[i][0], plainColours[i][1], plainColours[i][2]);
        gfx::CubeTexture* cube = nullptr;
        ASSERT_TRUE(
            gfx::CreateCubeTextureFromFileInMemory(scene.device, dds.data(), dds.size(), &cube));
        gfx::SafeRelease(scene.effect.TexEnvMap);
        scene.effect.TexEnvMap = cube;
        scene.PlaceBlobs(places);
        scene.Render();
        ASSERT_TRUE(scene.ReadBack());
        int count = 0;
        plain[i] = MeanCovered(scene, 0, 0, 320, 240, &count);
        EXPECT_GT(count, 2000);
    }
    EXPECT_GT(plain[0].g - plain[1].g, 40.0);
    EXPECT_GT(plain[1].b - plain[0].b, 40.0);
    EXPECT_NEAR(plain[0].r, plain[1].r, 2.0);

    Colour scheme[4];
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(scene.Build(k));
        scene.PlaceBlobs(places);
        scene.Render();
        ASSERT_TRUE(scene.ReadBack());
        int count = 0;
        scheme[k] = MeanCovered(scene, 0, 0, 320, 240, &count);
    }
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            EXPECT_GT(Distance(scheme[a], scheme[b]), 8.0) << a << " vs " << b;
        }
    }
}

// Blobs flow together: two at one point make one larger round body, and two close enough
// that neither reaches the point between them join there through a neck.
TEST(FrameRender, TwoBlobsMerge) {
    HeadlessScene scene;
    ASSERT_TRUE(scene.CreateDevice(480, 360));
    ASSERT_TRUE(scene.Build(0, 1.0f));
    const int cy = 180;

    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> places;
    };
    const Case cases[] = {
        {"one", {{0, 0}}},
        {"two at one point", {{0, 0}, {0, 0}}},
        {"left alone", {{-0.55f, 0}}},
        {"right alone", {{0.55f, 0}}},
        {"close pair", {{-0.55f, 0}, {0.55f, 0}}},
    };
    int runs[5], covered[5];
    bool middle[5];
    for (int i = 0; i < 5; ++i) {
        scene.PlaceBlobs(cases[i].places);
        scene.Render();
        ASSERT_TRUE(scene.ReadBack());
        CoveredRuns(scene, cy, &runs[i], &covered[i]);
        middle[i] = scene.Covered(240, cy);
    }
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[1], 1);
    EXPECT_GT(covered[1], covered[0]);
    EXPECT_LT(covered[1], 2 * covered[0]);
    EXPECT_FALSE(middle[2]);
    EXPECT_FALSE(middle[3]);
    EXPECT_TRUE(middle[4]);
    EXPECT_EQ(runs[4], 1);
    EXPECT_GT(covered[4], covered[2] + covered[3]);
}

// The logo sits in the lower left from 640 x 480 up, its own size, 5 pixels from the edges;
// a smaller area gets none. Blending is off after every frame either way.
TEST(FrameRender, LogoFrom640By480) {
    struct Case {
        int width, height;
        bool drawn;
    };
    const Case cases[] = {{640, 480, true}, {639, 480, false}, {640, 479, false}, {800, 600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        HeadlessScene scene;
        ASSERT_TRUE(scene.CreateDevice(c.width, c.height));
        ASSERT_TRUE(scene.Build());
        scene.PlaceBlobs({});
        scene.Render();
        ASSERT_TRUE(scene.ReadBack());
        // The 24 x 12 logo spans x 5..28 and y (height - 17)..(height - 6).
        const int top = c.height - 5 - 12;
        int magenta = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const Rgba p = scene.Pixel(x, y);
                if (p.r == 255 && p.g == 0 && p.b == 255) {
                    ++magenta;
                    EXPECT_TRUE(x >= 5 && x < 29 && y >= top && y < top + 12) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(magenta, c.drawn ? 24 * 12 : 0);
        gfx::Dword blending = 1;
        scene.device->GetRenderState(gfx::RS_ALPHABLENDENABLE, &blending);
        EXPECT_EQ(blending, 0u);
    }
}

// The logo is drawn 1:1: each of its texels lands on one pixel unchanged, whatever filter the
// effect's own textures use (no blur, no half-texel shift).
TEST(FrameRender, LogoIsATexelExactCopy) {
    HeadlessScene scene;
    ASSERT_TRUE(scene.CreateDevice(640, 480));
    ASSERT_TRUE(scene.Build());
    gfx::Texture* pattern = nullptr;
    ASSERT_TRUE(scene.device->CreateTexture(24, 12, 1, gfx::USAGE_DYNAMIC, gfx::FMT_A8R8G8B8,
                                            gfx::POOL_DEFAULT, &pattern, nullptr));
    auto texel = [](int x, int y) -> Rgba {
        return {static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 20),
                static_cast<uint8_t>((x + y) % 2 * 255), 255};
    };
    gfx::LockedRect locked;
    ASSERT_TRUE(pattern->LockRect(0, &locked, nullptr, 0));
    for (int y = 0; y < 12; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < 24; ++x) {
            const Rgba t = texel(x, y);
            row[x] = gfx::ColorArgb(255, t.r, t.g, t.b);
        }
    }
    pattern->UnlockRect(0);
    scene.view.logoTexture = pattern;
    scene.PlaceBlobs({});
    // The second frame meets the sampler states the first one's effect passes left behind.
    scene.Render();
    scene.Render();
    ASSERT_TRUE(scene.ReadBack());
    const int left = 5, top = 480 - 5 - 12;
    int wrong = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 24; ++x) {
            const Rgba want = texel(x, y), got = scene.Pixel(left + x, top + y);
            if (got.r != want.r || got.g != want.g || got.b != want.b) {
                ++wrong;
                ADD_FAILURE() << "texel " << x << "," << y << ": " << int(got.r) << " "
                              << int(got.g) << " " << int(got.b) << " instead of " << int(want.r)
                              << " " << int(want.g) << " " << int(want.b);
                if (wrong > 5) {
                    break;
                }
            }
        }
    }
    scene.view.logoTexture = scene.logo;
    gfx::SafeRelease(pattern);
}

// Both render-target modes draw the same picture; the footprint kept as R32F instead of
// R16F moves the edges by a fraction of a pixel: only single edge pixels differ much.
TEST(FrameRender, RenderTargetModesDrawTheSamePicture) {
    struct Mode {
        const char* name;
        gfx::CapLimits limits;
        int largestDifference;
        double differingShare;  // of the colour values that differ by more than 2
        double farShare;        // of those that differ by more than 24
    };
    const Mode modes[] = {
        {"two targets, R16F", gfx::CapLimits{}, 0, 0, 0},
        {"one target", gfx::CapLimits{1, false, false}, 1, 0, 0},
        {"R32F footprint", gfx::CapLimits{-1, false, true}, 255, 0.005, 0.0005},
    };
    std::vector<uint8_t> pictures[3];
    for (int m = 0; m < 3; ++m) {
        gfx::SetCapLimits(modes[m].limits);
        HeadlessScene scene;
        ASSERT_TRUE(scene.CreateDevice(400, 300));
        ASSERT_TRUE(scene.Build(1));
        EXPECT_EQ(scene.effect.Passes, m == 1 ? 2 : 1);
        scene.PlaceBlobs({{-0.5f, 0.2f}, {0.4f, 0}, {0, -0.6f}, {1.2f, 1}, {-1.3f, -1}});
        scene.Render();
        ASSERT_TRUE(scene.ReadBack());
        pictures[m] = scene.pixels;
    }
    gfx::SetCapLimits(gfx::CapLimits{});
    for (int m = 1; m < 3; ++m) {
        SCOPED_TRACE(modes[m].name);
        ASSERT_EQ(pictures[m].size(), pictures[0].size());
        int differing = 0, far = 0, largest = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            const int d = std::abs(pictures[m][i] - pictures[0][i]);
            largest = std::max(largest, d);
            differing += d > 2;
            far += d > 24;
        }
        EXPECT_LE(largest, modes[m].largestDifference);
        EXPECT_LE(differing, modes[m].differingShare * pictures[0].size());
        EXPECT_LE(far, modes[m].farShare * pictures[0].size());
    }
}

}  // namespace
