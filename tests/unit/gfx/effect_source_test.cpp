// The effect source format: what a valid source yields, and where a broken one fails.

#include <gtest/gtest.h>

#include "gfx/effect_source.h"

namespace {

using namespace gfx;
using namespace gfx::effect_source;

TEST(EffectSource, ParsesParametersStagesAndPasses) {
    const char text[] = R"(// header
TEXTURE2D g_tSourceBlob { Filter = Linear; Address = Clamp; MipFilter = Point; }
texturecube g_tEnvMap;
matrix g_mWorldViewProjection;
/* shared
   code */ glsl %{ float Shared() { return 1.0; } %}
vertex VS %{
    void main() {}
%}
fragment FS %{ void main() {} %}
technique Light {
    pass P0 { vertex = VS; fragment = FS; ZEnable = TRUE; ZFunc = Greater; ZWriteEnable = false;
              AlphaBlendEnable = true; SrcBlend = InvDestAlpha; DestBlend = SrcColor;
              BlendOp = RevSubtract; CullMode = CW; ColorWriteEnable = 7;
              SeparateAlphaBlendEnable = 1; SrcBlendAlpha = Zero; DestBlendAlpha = One;
              BlendOpAlpha = Max; SrcBlend = One; }
    pass P1 { fragment = FS; vertex = VS; }
}
)";
    Source source;
    std::string error;
    ASSERT_TRUE(Parse(text, &source, &error)) << error;
    ASSERT_EQ(source.parameters.size(), 3u);
    const Parameter& blob = source.parameters[0];
    EXPECT_EQ(blob.name, "g_tSourceBlob");
    EXPECT_EQ(blob.type, ParameterType::Texture2D);
    // Filter sets both the min and the mag filter, while MipFilter has its own value and stays
    // Point beside a Linear Filter. Address reaches the W axis too.
    EXPECT_EQ(blob.sampler[SAMP_MINFILTER], TEXF_LINEAR);
    EXPECT_EQ(blob.sampler[SAMP_MAGFILTER], TEXF_LINEAR);
    EXPECT_EQ(blob.sampler[SAMP_MIPFILTER], TEXF_POINT);
    EXPECT_EQ(blob.sampler[SAMP_ADDRESSW], TADDRESS_CLAMP);
    EXPECT_EQ(source.parameters[1].type, ParameterType::TextureCube);
    // A parameter without a block has no sampler state marked as set; samplerSet keeps that apart
    // from a state that was given a value.
    EXPECT_FALSE(source.parameters[1].samplerSet[SAMP_MINFILTER]);
    EXPECT_EQ(source.parameters[2].type, ParameterType::Matrix);
    ASSERT_EQ(source.shared.size(), 1u);
    EXPECT_EQ(source.shared[0].line, 6);
    ASSERT_NE(source.FindStage("VS", true), nullptr);
    EXPECT_EQ(source.FindStage("VS", true)->line, 7);
    // The second argument picks the kind of stage, so a vertex stage is not found when a fragment
    // stage is asked for.
    EXPECT_EQ(source.FindStage("VS", false), nullptr);

    ASSERT_EQ(source.techniques.size(), 1u);
    ASSERT_EQ(source.techniques[0].passes.size(), 2u);
    const Pass& pass = source.techniques[0].passes[0];
    // The pass assigns 14 states but 13 are expected, because SrcBlend appears twice. The repeat
    // replaces the value in place, so the entry keeps its first position, ahead of DestBlend.
    const std::pair<RenderState, Dword> expected[] = {
        {RS_ZENABLE, 1},
        {RS_ZFUNC, CMP_GREATER},
        {RS_ZWRITEENABLE, 0},
        {RS_ALPHABLENDENABLE, 1},
        {RS_SRCBLEND, BLEND_ONE},  // the later line wins
        {RS_DESTBLEND, BLEND_SRCCOLOR},
        {RS_BLENDOP, BLENDOP_REVSUBTRACT},
        {RS_CULLMODE, CULL_CW},
        {RS_COLORWRITEENABLE, 7},
        {RS_SEPARATEALPHABLENDENABLE, 1},
        {RS_SRCBLENDALPHA, BLEND_ZERO},
        {RS_DESTBLENDALPHA, BLEND_ONE},
        {RS_BLENDOPALPHA, BLENDOP_MAX},
    };
    ASSERT_EQ(pass.states.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(pass.states[i].state, expected[i].first) << i;
        EXPECT_EQ(pass.states[i].value, expected[i].second) << i;
    }
    // P1 sets no states and inherits none from P0. It also names its fragment stage first, so the
    // order of the two stages is free.
    EXPECT_TRUE(source.techniques[0].passes[1].states.empty());
}

TEST(EffectSource, ErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"matrix a;\nmatrix b\ntexture2d c;", "line 3: expected ';'"},
        {"\n\ntechnique T { }", "line 3: technique 'T' has no pass"},
        {"texture2d t { filter = none; }", "line 1: unknown filter 'none'"},
        {"texture2d t { address = border; }", "line 1: unknown address mode 'border'"},
        {"matrix m;\n/* open", "line 2: comment without its end"},
        {"vertex V %{ x", "line 1: GLSL block without its closing %}"},
        {"shader S;", "line 1: unknown declaration 'shader'"},
        {"vertex V %{%} fragment F %{%}\ntechnique T { pass P { vertex = V; vertex = V; } }",
         "line 2: pass 'P' names its vertex stage twice"},
        {"vertex V %{%} fragment F %{%}\ntechnique T { pass P { vertex = F; fragment = F; } }",
         "technique T, pass P: no vertex stage 'F'"},
        {"vertex V %{%}\n\nfragment F %{%}\ntechnique T { pass P { vertex = V; fragment = F;\n"
         "ColorWriteEnable = 16; } }",
         "line 5: bad value '16' for colorwriteenable"},
    };
    for (const auto& c : cases) {
        Source source;
        std::string error;
        EXPECT_FALSE(Parse(c.text, &source, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        // A failed parse must leave no partial result: in the first case 'matrix a;' is complete
        // before the error, yet no parameter may show up in the source.
        EXPECT_TRUE(source.techniques.empty() && source.parameters.empty());
    }
}

}  // namespace
