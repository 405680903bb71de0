// Building the blob effect: the log it writes, the mode it picks from the device, the
// footprint texture, the targets and the screen quad, and a clean release.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/logger.h"
#include "scene_fixture.h"

namespace {

const std::string kHyphens(84, '-');
const std::string kEquals(84, '=');

// The log's entries without their time fields; error entries keep their "[ ERROR ]" mark.
std::vector<std::string> LogMessages() {
    std::ifstream in(TestLogPath());
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const bool error = line.rfind("[ ERROR ] - ", 0) == 0;
        const size_t start = line.find("] ", error ? 12 : 0);
        messages.push_back((error ? "ERROR " : "") +
                           (start == std::string::npos ? line : line.substr(start + 2)));
    }
    return messages;
}

std::vector<std::string> SuccessfulBuildLog(int passes, int rtUsed) {
    return {
        kHyphens,
        "BlobsEffect::InitEffect() - Effect initialization start",
        "BlobsEffect::SetRTSettings() - Passes = " + std::to_string(passes) +
            " RtUsed = " + std::to_string(rtUsed),
        "BlobsEffect::InitBlobsEffect() - D3DXCreateEffect() successfully",
        kEquals,
        "BlobsEffect::InitBlobsGaussianTexture() - successfully to create a temporary texture",
        "BlobsEffect::InitBlobsGaussianTexture() - successfully create to the gaussian texture",
        "BlobsEffect::InitBlobsGaussianTexture() - successfully to create CubeTexture from "
        "resource",
        "BlobsEffect::InitBlobsGaussianTexture() - successfully to load surface from resource",
        kEquals,
        "BlobsEffect::InitBlobsData() - Create the blob vertex buffer ok",
        "BlobsEffect::InitBlobsData() - create TexScratch ok",
        "BlobsEffect::InitBlobsData() - Create buffer textures ok",
        "BlobsEffect::InitBlobsData() - Initialize the render targets - ok",
        kEquals,
        "BlobsEffect::InitEffect() - Effect initialization complete",
        kHyphens,
    };
}

class EffectBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        PrepareProcess();
        WorkSpace::Logger::RedirectInstance(TestLogPath());
    }
    void TearDown() override { gfx::SetCapLimits(gfx::CapLimits{}); }
};

struct ModeCase {
    const char* name;
    gfx::CapLimits limits;
    int passes, rtUsed;
    const char* technique;
    gfx::Format gaussianFormat;
};

// The device's abilities pick the mode: two or more simultaneous targets give one pass of
// "BlobBlend", one target two passes of "BlobBlendTwoPasses"; without R16F render targets the
// footprint is kept as R32F with the same values. The log tells it all, in order.
TEST_F(EffectBuild, ModeFormatLogAndResources) {
    const ModeCase cases[] = {
        {"default", gfx::CapLimits{}, 1, 2, "BlobBlend", gfx::FMT_R16F},
        {"one target", gfx::CapLimits{1, false, false}, 2, 1, "BlobBlendTwoPasses", gfx::FMT_R16F},
        {"no R16F target", gfx::CapLimits{-1, false, true}, 1, 2, "BlobBlend", gfx::FMT_R32F},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::SetCapLimits(c.limits);
        WorkSpace::Logger::RedirectInstance(TestLogPath());
        const int baseline = gfx::LiveObjectCount();
        {
            HeadlessScene scene;
            ASSERT_TRUE(scene.CreateDevice(200, 120));
            const int withDevice = gfx::LiveObjectCount();
            // Half-size accumulation on a small frame.
            scene.effect.accumulationShrink = 2;
            ASSERT_TRUE(scene.Build());
            BlobsEffect& e = scene.effect;
            EXPECT_TRUE(e.ready);
            EXPECT_EQ(LogMessages(), SuccessfulBuildLog(c.passes, c.rtUsed));
            EXPECT_EQ(e.Passes, c.passes);
            EXPECT_EQ(e.RtUsed, c.rtUsed);
            EXPECT_EQ(e.blendTechnique, e.effect->GetTechniqueByName(c.technique));
            EXPECT_EQ(e.gaussianFormat, c.gaussianFormat);
            EXPECT_EQ(e.TexGaussian->GetFormat(), c.gaussianFormat);

            // The footprint texture holds the gaussian, within the format's precision.
            gfx::Surface* surface = nullptr;
            ASSERT_TRUE(e.TexGaussian->GetSurfaceLevel(0, &surface));
            std::vector<float> texels;
            ASSERT_TRUE(scene.device->ReadSurface(surface, &texels));
            surface->Release();
            ASSERT_EQ(texels.size(), kGaussianSize * kGaussianSize * 4);
            // Half floats keep 11 significant bits, and below 6.1e-5 steps of 6e-8.
            const bool half = c.gaussianFormat == gfx::FMT_R16F;
            const float relative = half ? 1e-3f : 1e-7f;
            const float absolute = half ? 6e-8f : 0.0f;
            for (unsigned y = 0; y < kGaussianSize; y += 7) {
                for (unsigned x = 0; x < kGaussianSize; x += 5) {
                    const float expected = GaussianTexel(x, y);
                    EXPECT_NEAR(texels[(y * kGaussianSize + x) * 4], expected,
                                std::max(relative * expected, absolute))
                        << x << "," << y;
                }
            }

            // Accumulation targets of half the client size in each direction, the effect told
            // so; the 1 x 1 scratch target.
            EXPECT_EQ(e.blobQuads.m[3][3], 0.5f);
            for (gfx::Texture* texture : e.TexGBuffer) {
                gfx::SurfaceDesc desc;
                ASSERT_TRUE(texture->GetLevelDesc(0, &desc));
                EXPECT_EQ(desc.width, 100u);
                EXPECT_EQ(desc.height, 60u);
                EXPECT_EQ(desc.format, gfx::FMT_A16B16G16R16F);
            }
            gfx::SurfaceDesc scratch;
            ASSERT_TRUE(e.TexScratch->GetLevelDesc(0, &scratch));
            EXPECT_EQ(scratch.width, 1u);
            EXPECT_EQ(scratch.height, 1u);

            // The render-target sets: phase A writes the working copies, phase B the sums.
            auto containerOf = [](gfx::Surface* s) -> gfx::BaseTexture* {
                return s ? s->GetContainerNoRef() : nullptr;
            };
            if (c.passes == 1) {
                EXPECT_EQ(containerOf(e.phaseATargets[0][0]), e.TexGBuffer[2]);
                EXPECT_EQ(containerOf(e.phaseATargets[0][1]), e.TexGBuffer[3]);
                EXPECT_EQ(containerOf(e.phaseBTargets[0][0]), e.TexGBuffer[0]);
                EXPECT_EQ(containerOf(e.phaseBTargets[0][1]), e.TexGBuffer[1]);
                EXPECT_EQ(e.phaseATargets[1][0], nullptr);
                EXPECT_EQ(e.phaseBTargets[1][0], nullptr);
            } else {
                EXPECT_EQ(containerOf(e.phaseATargets[0][0]), e.TexGBuffer[2]);
                EXPECT_EQ(containerOf(e.phaseATargets[1][0]), e.TexGBuffer[3]);
                EXPECT_EQ(containerOf(e.phaseBTargets[0][0]), e.TexGBuffer[0]);
                EXPECT_EQ(containerOf(e.phaseBTargets[1][0]), e.TexGBuffer[1]);
                EXPECT_EQ(e.phaseATargets[0][1], nullptr);
                EXPECT_EQ(e.phaseBTargets[0][1], nullptr);
            }

            e.ReleaseEffect();
            EXPECT_FALSE(e.ready);
            EXPECT_EQ(e.camera, nullptr);
            EXPECT_EQ(gfx::LiveObjectCount(), withDevice);
        }
        EXPECT_EQ(gfx::LiveObjectCount(), baseline);
    }
}

// The accumulation's grid is
// a quarter of the frame's on frames of 1280 x 720 pixels and more and half on smaller ones,
// finer for blobs that would be fewer than 50 accumulation pixels across (half their quad),
// down to every pixel. Sizes rounded up.
TEST_F(EffectBuild, ShadingAndAccumulationFollowTheFrameAndBlobSize) {
    const struct {
        int width, height;
        float blobScale;
        int shrink;
    } cases[] = {
        {320, 240, 0.9f, 1},    {640, 360, 0.9f, 1},    {1279, 720, 0.9f, 2},
        {1280, 720, 0.9f, 2},   {1280, 720, 0.2f, 1},   {720, 1280, 0.9f, 4},
        {1921, 1081, 0.9f, 4},  {1920, 1080, 0.6f, 2},  {1920, 1080, 0.35f, 2},
        {1920, 1080, 0.2f, 1},  {1920, 1080, 0.08f, 1}, {3840, 2160, 0.9f, 4},
        {3840, 2160, 0.08f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.blobScale);
        EXPECT_EQ(AccumulationShrinkFor(c.width, c.height, c.blobScale), c.shrink);
    }
    for (const auto& c : {cases[2], cases[6], cases[9]}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.blobScale);
        HeadlessScene scene;
        ASSERT_TRUE(scene.CreateDevice(c.width, c.height));
        ASSERT_TRUE(scene.Build(0, c.blobScale));
        gfx::SurfaceDesc accumulation;
        ASSERT_TRUE(scene.effect.TexGBuffer[0]->GetLevelDesc(0, &accumulation));
        const unsigned shrink = static_cast<unsigned>(c.shrink);
        EXPECT_EQ(accumulation.width, (static_cast<unsigned>(c.width) + shrink - 1) / shrink);
        EXPECT_EQ(accumulation.height, (static_cast<unsigned>(c.height) + shrink - 1) / shrink);
        EXPECT_EQ(scene.effect.blobQuads.m[3][3], 1.0f / static_cast<float>(c.shrink));
    }
}

// The screen quad covers every pixel exactly; its second coordinate set is one texel on.
TEST_F(EffectBuild, ScreenQuad) {
    HeadlessScene scene;
    ASSERT_TRUE(scene.CreateDevice(320, 200));
    ASSERT_TRUE(scene.Build());
    const float expected[4][4] = {
        {0.0f, 0.0f, 0, 0}, {320.0f, 0.0f, 1, 0}, {0.0f, 200.0f, 0, 1}, {320.0f, 200.0f, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        const BlobVertex& v = scene.effect.screenQuad[i];
        EXPECT_EQ(v.x, expected[i][0]);
        EXPECT_EQ(v.y, expected[i][1]);
        EXPECT_EQ(v.z, 1.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.u0, expected[i][2]);
        EXPECT_EQ(v.v0, expected[i][3]);
        EXPECT_FLOAT_EQ(v.u1, expected[i][2] + 1.0f / 320);
        EXPECT_FLOAT_EQ(v.v1, expected[i][3] + 1.0f / 200);
        EXPECT_EQ(v.radius, 0.0f);
        EXPECT_EQ(v.r + v.g + v.b, 0.0f);
    }
}

// A scheme without a cube map in the archive stops the build after the gaussian texture: one
// more line names the missing cube map, the effect is not ready, and a release leaves nothing
// behind.
TEST_F(EffectBuild, SchemeWithoutCubeMapFails) {
    const int baseline = gfx::LiveObjectCount();
    {
        HeadlessScene scene;
        ASSERT_TRUE(scene.CreateDevice(160, 120));
        EXPECT_FALSE(scene.Build(7));
        EXPECT_FALSE(scene.effect.ready);
        std::vector<std::string> expected = SuccessfulBuildLog(1, 2);
        expected.resize(7);  // up to "successfully create to the gaussian texture"
        expected.push_back(
            "ERROR BlobsEffect::InitBlobsGaussianTexture() - the cube map Resource/Blobs_7.blb "
            "was not "
            "found");
        EXPECT_EQ(LogMessages(), expected);

        // Frames go on without blobs: only the clear and the logo.
        scene.PlaceBlobs({{0, 0}});
        scene.Render();
        ASSERT_TRUE(scene.ReadBack());
        EXPECT_FALSE(scene.Covered(80, 60));
    }
    EXPECT_EQ(gfx::LiveObjectCount(), baseline);
}

// The scheme index picks the archive entry "Resource/Blobs_<n>.blb"; each of the four builds.
TEST_F(EffectBuild, EverySchemeBuilds) {
    HeadlessScene scene;
    ASSERT_TRUE(scene.CreateDevice(160, 120));
    for (int scheme = 0; scheme < 4; ++scheme) {
        EXPECT_TRUE(scene.Build(scheme)) << scheme;
        EXPECT_NE(scene.effect.TexEnvMap, nullptr);
    }
}

}  // namespace
