// The blobs accumulated at a lower resolution than the frame's and shaded at every frame
// pixel show the picture that accumulating and shading every frame pixel shows: the surface,
// its shading and its outline stay; edges move by a fraction of a pixel at most.
//
// BLOBS_ACCUMULATION_PNG_DIR=<folder> writes both pictures of every case there as PNG files,
// to look at them side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scene_fixture.h"
#include "support/test_pictures.h"

namespace {

using Places = std::vector<std::pair<float, float>>;

// The frame as drawn (`reference` false), or the reference: accumulated at the frame's
// resolution and shaded at every pixel.
std::vector<uint8_t> Draw(bool reference, int width, int height, float scale, const Places& places,
                          float turn, int scheme = 3) {
    HeadlessScene scene;
    EXPECT_TRUE(scene.CreateDevice(width, height));
    if (reference) {
        scene.effect.accumulationShrink = 1;
    }
    EXPECT_TRUE(scene.Build(scheme, scale));
    scene.PlaceBlobs(places);
    scene.Render(false, turn);
    EXPECT_TRUE(scene.ReadBack());
    return scene.pixels;
}

void WritePng(const std::vector<uint8_t>& rgba, int width, int height, const std::string& name) {
    const char* folder = std::getenv("BLOBS_ACCUMULATION_PNG_DIR");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    const test_support::Picture picture =
        test_support::MakePicture(width, height, [&](unsigned x, unsigned y) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            return test_support::Rgba8{p[0], p[1], p[2], 255};
        });
    test_support::WriteBytes(std::filesystem::path(folder) / (name + ".png"),
                             test_support::EncodePng(picture, false));
}

struct Difference {
    int largest = 0;
    double mean = 0;     // over the colour values of pixels lit in either picture
    double far = 0;      // share of those values that differ by more than 32
    int lit = 0;         // pixels lit in the full-resolution picture
    int litLowered = 0;  // and in the lowered one
};

Difference Compare(const std::vector<uint8_t>& lowered, const std::vector<uint8_t>& full) {
    Difference d;
    long sum = 0, values = 0, far = 0;
    for (size_t i = 0; i + 3 < full.size(); i += 4) {
        const bool litFull = full[i] + full[i + 1] + full[i + 2] > 0;
        const bool litLowered = lowered[i] + lowered[i + 1] + lowered[i + 2] > 0;
        d.lit += litFull;
        d.litLowered += litLowered;
        if (!litFull && !litLowered) {
            continue;
        }
        for (size_t k = i; k < i + 3; ++k) {
            const int diff = std::abs(lowered[k] - full[k]);
            d.largest = std::max(d.largest, diff);
            sum += diff;
            far += diff > 32;
            ++values;
        }
    }
    d.mean = values ? static_cast<double>(sum) / values : 0.0;
    d.far = values ? static_cast<double>(far) / values : 0.0;
    return d;
}

struct Case {
    const char* name;
    int width, height;
    float scale;
    Places places;
    float turn;
    // Bounds: the mean difference of a colour value and the share that differs by more than
    // 32, over the pixels lit in either picture.
    double mean = 2.5;
    double far = 0.01;
};

void ExpectSameLook(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> full = Draw(true, c.width, c.height, c.scale, c.places, c.turn);
    const std::vector<uint8_t> lowered = Draw(false, c.width, c.height, c.scale, c.places, c.turn);
    ASSERT_EQ(full.size(), lowered.size());
    ASSERT_FALSE(full.empty());
    WritePng(full, c.width, c.height, std::string(c.name) + "_full");
    WritePng(lowered, c.width, c.height, std::string(c.name) + "_drawn");
    if (std::getenv("BLOBS_ACCUMULATION_PNG_DIR") != nullptr) {
        std::vector<uint8_t> difference(full.size());
        for (size_t i = 0; i < full.size(); ++i) {
            difference[i] = static_cast<uint8_t>(std::min(4 * std::abs(lowered[i] - full[i]), 255));
        }
        WritePng(difference, c.width, c.height, std::string(c.name) + "_difference_x4");
    }
    const Difference d = Compare(lowered, full);
    EXPECT_GT(d.lit, 500);
    // The outline neither grows nor shrinks: the same pixels are lit, within a share that
    // edge pixels on either side of the threshold make up.
    EXPECT_NEAR(d.litLowered, d.lit, d.lit / 50 + 20);
    // On average within a few levels of 255; a large difference only at single edge pixels.
    EXPECT_LE(d.mean, c.mean);
    EXPECT_LE(d.far, c.far);
    std::printf("%s: mean %.3f, far %.5f, largest %d, lit %d\n", c.name, d.mean, d.far, d.largest,
                d.lit);
}

// Blobs apart, touching and merging, partly off the edges, and small blobs: on small frames
// (accumulated at half their size; an odd size rounds up) and large ones (at a quarter).
TEST(AccumulationResolution, LowerResolutionKeepsTheLook) {
    const Places spread = {{-0.5f, 0.2f}, {0.3f, 0}, {0.3f, 0.1f}, {1.5f, 1.1f}, {-1.8f, -1.4f}};
    const Places cluster = {{0.6f, -0.4f}, {0.75f, -0.3f}, {0.5f, -0.2f}};
    const Case cases[] = {
        {"preview", 320, 240, 1.0f, spread, 0.0f},
        {"odd", 641, 361, 0.5f, cluster, 400.0f},
        // Blobs some 10 pixels across: nearly every lit pixel is an edge pixel.
        {"small_blobs", 640, 360, 0.15f, spread, 0.0f, 12.0, 0.1},
        {"large", 1280, 720, 0.6f, spread, 120.0f, 3.5, 0.015},
        {"full_hd", 1920, 1080, 0.9f, cluster, 700.0f, 3.5, 0.015},
        {"large_odd", 1281, 721, 0.5f, cluster, 400.0f, 3.5, 0.015},
        {"large_small_blobs", 1280, 720, 0.15f, spread, 0.0f, 12.0, 0.1},
    };
    for (const Case& c : cases) {
        ExpectSameLook(c);
    }
}

// Layouts as the simulation makes them, the scene turned.
TEST(AccumulationResolution, RandomLayoutsKeepTheLook) {
    BlobRandom random(20261217);
    for (int layout = 0; layout < 8; ++layout) {
        const RandomLayout l = NextRandomLayout(random);
        const Places& places = l.places;
        const float scale = l.scale;
        const float turn = l.turn;
        const std::string small = "layout_" + std::to_string(layout);
        ExpectSameLook(Case{small.c_str(), 640, 360, scale, places, turn});
        // Measured: mean 1.5 to 3.4, far 0.3 to 1.2%.
        const std::string large = small + "_large";
        ExpectSameLook(Case{large.c_str(), 1280, 720, scale, places, turn, 3.5, 0.015});
    }
}

}  // namespace

namespace {

// Share of the pixels lit in either picture whose colour differs by more than 8 in any
// channel: what a viewer sees as a different pixel.
double ShareOfChangedPixels(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& full) {
    long lit = 0, changed = 0;
    for (size_t i = 0; i + 3 < full.size(); i += 4) {
        if (full[i] + full[i + 1] + full[i + 2] == 0 &&
            drawn[i] + drawn[i + 1] + drawn[i + 2] == 0) {
            continue;
        }
        ++lit;
        int largest = 0;
        for (size_t k = i; k < i + 3; ++k) {
            largest = std::max(largest, std::abs(drawn[k] - full[k]));
        }
        changed += largest > 8;
    }
    return lit ? static_cast<double>(changed) / lit : 0.0;
}

// Large frames, every scheme, small and default-size blobs: hardly a lit pixel looks
// different from the frame accumulated and shaded at every pixel (at most 2 %). Small blobs
// are accumulated on a finer grid; every frame is shaded at every pixel.
TEST(AccumulationResolution, EverySchemeAndBlobSizeKeepsItsPixels) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1280, 720}, {1920, 1080}};
    const float blobSizes[] = {0.08f, 0.2f, 0.9f};
    for (const Size& size : sizes) {
        for (float blobSize : blobSizes) {
            // Apart and touching: the cluster's spacing follows the blob size.
            const float k = blobSize / 0.9f;
            const Places places = {{-1.6f, 1.0f},
                                   {1.7f, -0.9f},
                                   {0.1f, 0.0f},
                                   {0.1f + 0.9f * k, 0.35f * k},
                                   {0.1f + 0.3f * k, -0.95f * k}};
            for (int scheme = 0; scheme < 4; ++scheme) {
                const float turn = 150.0f * static_cast<float>(scheme) + 40.0f;
                const auto full =
                    Draw(true, size.width, size.height, blobSize, places, turn, scheme);
                const auto drawn =
                    Draw(false, size.width, size.height, blobSize, places, turn, scheme);
                const std::string name = std::to_string(size.width) + "_size" +
                                         std::to_string(static_cast<int>(blobSize * 100)) +
                                         "_scheme" + std::to_string(scheme);
                WritePng(full, size.width, size.height, name + "_full");
                WritePng(drawn, size.width, size.height, name + "_drawn");
                const double share = ShareOfChangedPixels(drawn, full);
                std::printf("%s: %.4f of lit pixels differ by more than 8\n", name.c_str(), share);
                EXPECT_LE(share, 0.02) << name;
            }
        }
    }
}

}  // namespace
