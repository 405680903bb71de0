// The effect's shortcuts leave the picture as the plain pipeline draws it: accumulation by
// copy and write-back (phase A copies the sums into the working copies, phase B writes them
// back plus the blob's footprint, no blending), and five full-screen lighting draws, each
// blended with the surface's own alpha. The plain techniques below use the effect's own
// shading functions, so only the shortcuts differ.

#include <gtest/gtest.h>

#include <cstdlib>

#include "scene_fixture.h"

namespace {

const char* const kPlainTechniques = R"(
vertex VS_BlobPlain %{
    out vec2 footprint;
    out vec3 blobColour;
    out vec2 accumulated;
    void main() {
        gl_Position = gfx_PixelToClip(gfx_Position);
        footprint = gfx_TexCoord0.xy;
        accumulated = gfx_TexCoord1.xy;
        blobColour = gfx_TexCoord3.xyz;
    }
%}

fragment PS_AccumulatePlain %{
    in vec2 footprint;
    in vec3 blobColour;
    in vec2 accumulated;
    void main() {
        float w = FootprintWeight(footprint);
        gfx_Target0 = texture(g_tNormalBuffer, accumulated) + WeightedNormal(footprint, w);
        gfx_Target1 = texture(g_tColorBuffer, accumulated) + vec4(blobColour * w, w);
    }
%}

vertex VS_LightPlain %{
    out vec2 screen;
    void main() {
        gl_Position = gfx_PixelToClip(gfx_Position);
        screen = gfx_TexCoord0.xy;
    }
%}

fragment PS_LightPlain %{
    in vec2 screen;
    void main() {
        vec4 sums = texture(g_tSourceBlob, screen);
        gfx_Target0 = ShadeSurface(sums, texture(g_tColorBuffer, screen), fwidth(sums.w),
                                   SceneRotation());
    }
%}

technique BlobBlend {
    pass Accumulate {
        vertex = VS_BlobPlain;
        fragment = PS_AccumulatePlain;
        ZEnable = false;
        AlphaBlendEnable = false;
    }
}

technique BlobLight {
    pass Light {
        vertex = VS_LightPlain;
        fragment = PS_LightPlain;
        ZEnable = false;
    }
}
)";

// The archive's effect with its techniques replaced by the plain ones.
std::string PlainEffectSource() {
    std::string source = HeadlessScene::ArchiveEffectSource();
    const size_t firstTechnique = source.find("\ntechnique ");
    if (firstTechnique == std::string::npos) {
        return std::string();
    }
    return source.substr(0, firstTechnique + 1) + kPlainTechniques;
}

using Places = std::vector<std::pair<float, float>>;

std::vector<uint8_t> DrawScene(bool plain, int width, int height, float scale,
                               const Places& places) {
    HeadlessScene scene;
    EXPECT_TRUE(scene.CreateDevice(width, height));
    EXPECT_TRUE(scene.Build(3, scale));
    if (plain) {
        const std::string source = PlainEffectSource();
        gfx::Effect* effect = nullptr;
        std::string errors;
        EXPECT_TRUE(
            gfx::CreateEffect(scene.device, source.data(), source.size(), 0, &effect, &errors))
            << errors;
        if (effect == nullptr) {
            return {};
        }
        gfx::SafeRelease(scene.effect.effect);
        scene.effect.effect = effect;
        scene.effect.blendTechnique = effect->GetTechniqueByName("BlobBlend");
    }
    scene.PlaceBlobs(places);
    scene.Render();
    EXPECT_TRUE(scene.ReadBack());
    return scene.pixels;
}

TEST(Lighting, OneDrawMatchesFivePlainDraws) {
    struct Case {
        int width, height;
        float scale;
        Places places;
    };
    // Overlapping, merging and lone blobs, some partly off the edges; then a small cluster,
    // where the lighting shades only a small part of the frame; then tiny blobs.
    const Places spread = {{-0.5f, 0.2f}, {0.3f, 0}, {0.3f, 0.1f}, {1.5f, 1.1f}, {-1.8f, -1.4f}};
    const Case cases[] = {
        {320, 240, 1.0f, spread},
        {640, 360, 0.5f, spread},
        {640, 360, 0.3f, {{0.6f, -0.4f}, {0.75f, -0.3f}}},
        {400, 300, 0.04f, spread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " s=" << c.scale);
        const std::vector<uint8_t> fast = DrawScene(false, c.width, c.height, c.scale, c.places);
        const std::vector<uint8_t> plain = DrawScene(true, c.width, c.height, c.scale, c.places);
        ASSERT_EQ(fast.size(), plain.size());
        ASSERT_FALSE(fast.empty());
        int largest = 0, differing = 0, lit = 0;
        for (size_t i = 0; i < fast.size(); i += 4) {
            lit += plain[i] + plain[i + 1] + plain[i + 2] > 0;
            for (size_t k = i; k < i + 3; ++k) {
                const int d = std::abs(fast[k] - plain[k]);
                largest = std::max(largest, d);
                differing += d > 1;
            }
        }
        // Only the edge pixels, where the alpha lies between 0 and 1, can differ: five
        // blended draws round to 8 bits after each draw, the one draw only once.
        EXPECT_LE(largest, 6);
        EXPECT_LE(differing, static_cast<int>(fast.size() / 4 / 100));
        EXPECT_GT(lit, 20);
    }
}

}  // namespace
