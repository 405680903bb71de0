// Effects built from source: passes with their states, parameters, several render targets,
// floating-point targets and cube lookups; broken sources fail cleanly.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../../unit/gfx/dds_builder.h"
#include "headless_device.h"

namespace gfx_test {
namespace {

using namespace gfx;

// Writes a constant per target; the value comes from a matrix parameter's first row so a test
// can choose it.
const char kEffect[] = R"(
// Test effect.
matrix g_mValue;
texture2d g_tSource { filter = point; address = clamp; }
texturecube g_tEnvMap { filter = point; }
texture2d g_tFiltered { filter = linear; address = clamp; }

glsl %{
    vec4 Value() { return vec4(1.0, 0.0, 0.0, 0.0) * g_mValue; }
%}

vertex VS %{
    out vec3 direction;
    void main() {
        gl_Position = gfx_PixelToClip(gfx_Position);
        direction = gfx_TexCoord3.xyz;
    }
%}

fragment Two %{
    void main() {
        gfx_Target0 = Value();
        gfx_Target1 = Value().wzyx;
    }
%}

fragment One %{
    void main() { gfx_Target0 = Value(); }
%}

fragment Cube %{
    in vec3 direction;
    void main() { gfx_Target0 = texture(g_tEnvMap, direction); }
%}

technique TwoTargets {
    pass P0 { vertex = VS; fragment = Two; ZEnable = false; AlphaBlendEnable = false; }
}
technique Accumulate {
    pass P0 {
        vertex = VS; fragment = One;
        AlphaBlendEnable = true; SrcBlend = One; DestBlend = One; BlendOp = Add;
    }
}
technique CubeLookup {
    pass P0 { vertex = VS; fragment = Cube; }
}

// A texture of the target's size read where each pixel lies in it, as a lighting pass reads
// the accumulated sums: filtered bilinearly, so a pixel off its texel's centre mixes texels.
vertex VS_Resolve %{
    out vec2 at;
    void main() {
        gl_Position = gfx_PixelToClip(gfx_Position);
        at = gfx_Position.xy / gfx_Target.xy;
    }
%}
fragment PS_Resolve %{
    in vec2 at;
    void main() { gfx_Target0 = texture(g_tFiltered, at); }
%}
technique Resolve {
    pass P0 { vertex = VS_Resolve; fragment = PS_Resolve; AlphaBlendEnable = false; }
}

// Square points of the side in TEXCOORD0.x, each pixel reading the texel under it through
// gl_PointCoord, which runs down the target only where gfx_PixelToClip turns y round.
vertex VS_Square %{
    flat out vec4 square;
    void main() {
        gl_Position = gfx_PixelToClip(gfx_Position);
        float side = gfx_TexCoord0.x;
        gl_PointSize = side;
        vec2 edges = vec2(side, gfx_PixelScale.y < 0.0 ? side : -side);
        square = vec4(gfx_Position.xy - 0.5 * edges, edges);
    }
%}
fragment PS_Square %{
    flat in vec4 square;
    void main() {
        vec2 pixel = square.xy + gl_PointCoord * square.zw;
        gfx_Target0 = texture(g_tFiltered, pixel / gfx_Target.xy);
    }
%}
technique Squares {
    pass P0 { vertex = VS_Square; fragment = PS_Square; AlphaBlendEnable = false; }
}
)";

// The 48-byte blob layout: position and texture sets of 2, 2, 1 and 3 floats.
struct BlobVertex {
    // With FVF_XYZRHW the position is already in target pixels, here 0 to the target's width and
    // height, and rhw is 1 in the vertices these tests build. The four floats take the first 16
    // bytes.
    float x, y, z, rhw;
    // Eight floats follow the position, 32 bytes, in the order of the texture sets. The cube
    // test's direction travels in t3, which the vertex shader reads as gfx_TexCoord3.
    float t0[2], t1[2], t2, t3[3];
};
// The struct's size is also the stride handed to DrawPrimitiveUP, so padding or an added field
// would shift the vertices after the first; this stops the build instead.
static_assert(sizeof(BlobVertex) == 48);
// Sets 0 and 1 need no size flag, since two floats is what an FVF means by default. The parts add
// up as 0x4 for XYZRHW, 0x400 for four sets, 0x300000 for one float in set 2 and 0x400000 for
// three floats in set 3, giving 0x700404.
constexpr Dword kBlobFvf = FVF_XYZRHW | FVF_TEX4 | FvfTexCoordSize1(2) | FvfTexCoordSize3(3);
static_assert(kBlobFvf == 0x700404);

// Fixture that compiles kEffect afresh for each test on a small device. A test sets parameters,
// then either lets DrawTechnique run a whole technique or calls Begin, BeginPass, EndPass and End
// itself to look at the device's states in between.
class EffectTest : public HeadlessDevice {
  protected:
    // The array's size counts the terminating zero of the literal, so one is taken off to pass the
    // source text alone. When the build fails, the collected messages become the assertion's text.
    void SetUp() override {
        OpenDevice(kW, kH);
        std::string errors;
        ASSERT_TRUE(CreateEffect(device_, kEffect, sizeof(kEffect) - 1, 0, &effect_, &errors))
            << errors;
    }
    // The effect was created on the device, so it is released before the base class tears down.
    void TearDown() override {
        SafeRelease(effect_);
        HeadlessDevice::TearDown();
    }

    // Value() multiplies the row vector (1, 0, 0, 0) by the matrix, which picks out row 0. Filling
    // that row with r, g, b, a therefore makes the shaders write exactly (r, g, b, a); the other
    // rows are weighted by zero.
    void SetValue(float r, float g, float b, float a) {
        Matrix m;
        m.m[0][0] = r;
        m.m[0][1] = g;
        m.m[0][2] = b;
        m.m[0][3] = a;
        ASSERT_TRUE(effect_->SetMatrix("g_mValue", &m));
    }

    // Draws a strip over the whole target with the current technique's passes; each vertex
    // carries `direction` in TEXCOORD3.
    void DrawTechnique(const char* technique, float dx = 0, float dy = 0, float dz = 0) {
        // Strip order is top left, top right, bottom left, bottom right, so the two triangles
        // share the diagonal and cover the target. All four corners carry the same direction, so
        // interpolation leaves it constant over the quad.
        const BlobVertex quad[4] = {{0.0f, 0.0f, 0, 1, {0, 0}, {0, 0}, 0, {dx, dy, dz}},
                                    {kW, 0.0f, 0, 1, {1, 0}, {0, 0}, 0, {dx, dy, dz}},
                                    {0.0f, kH, 0, 1, {0, 1}, {0, 0}, 0, {dx, dy, dz}},
                                    {kW, kH, 0, 1, {1, 1}, {0, 0}, 0, {dx, dy, dz}}};
        ASSERT_TRUE(effect_->SetTechnique(technique));
        unsigned passes = 0;
        // Begin reports the number of passes, and each draw has to sit between its BeginPass and
        // EndPass, with End closing the whole. The loop follows that count, so a technique with
        // more passes would need no change here.
        ASSERT_TRUE(effect_->Begin(&passes, 0));
        for (unsigned p = 0; p < passes; ++p) {
            ASSERT_TRUE(effect_->BeginPass(p));
            ASSERT_TRUE(device_->SetFVF(kBlobFvf));
            // The count is of primitives, not vertices: two triangles of a strip use the four
            // vertices.
            ASSERT_TRUE(device_->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(BlobVertex)));
            ASSERT_TRUE(effect_->EndPass());
        }
        ASSERT_TRUE(effect_->End());
    }

    // Creates a kW x kH target and hands back two references, the texture as the result and its
    // level 0 through `surface`; the caller releases both. It checks with EXPECT because gtest's
    // ASSERT macros work only in functions returning void. If creation leaves no texture,
    // `surface` keeps the value the caller gave it.
    Texture* RenderTarget(Format format, Surface** surface) {
        Texture* texture = nullptr;
        EXPECT_TRUE(device_->CreateTexture(kW, kH, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT,
                                           &texture, nullptr));
        if (texture) {
            EXPECT_TRUE(texture->GetSurfaceLevel(0, surface));
        }
        return texture;
    }

    // Being compile-time constants, these can stand in the float fields of a braced BlobVertex; a
    // run-time unsigned there would be a narrowing conversion.
    static constexpr unsigned kW = 8, kH = 8;
    Effect* effect_ = nullptr;
};

// Unknown names come back as null or false, and a parameter of the wrong kind is refused as well.
// SetTechnique is used both with a name and with the handle GetTechniqueByName returns.
TEST_F(EffectTest, LookupsAndPassCounts) {
    EXPECT_NE(effect_->GetTechniqueByName("TwoTargets"), nullptr);
    EXPECT_EQ(effect_->GetTechniqueByName("BlobBlend"), nullptr);
    EXPECT_FALSE(effect_->SetTechnique("Missing"));
    EXPECT_FALSE(effect_->SetTexture("g_tMissing", nullptr));
    EXPECT_FALSE(effect_->SetMatrix("g_tSource", nullptr)) << "a texture is not a matrix";
    unsigned passes = 0;
    ASSERT_TRUE(effect_->SetTechnique(effect_->GetTechniqueByName("Accumulate")));
    ASSERT_TRUE(effect_->Begin(&passes, 0));
    EXPECT_EQ(passes, 1u);
    // Accumulate has one pass, so index 0 is the last valid one and 1 must be refused. End still
    // has to succeed afterwards, with no pass open.
    EXPECT_FALSE(effect_->BeginPass(1));
    EXPECT_TRUE(effect_->End());
}

TEST_F(EffectTest, OneDrawWritesTwoRenderTargets) {
    Surface *first = nullptr, *second = nullptr, *backBuffer = nullptr;
    // Both targets are half-float, and 0.25, 0.5, 0.75 and 1 are exact in that format, which lets
    // the checks below compare without a tolerance.
    Texture* a = RenderTarget(FMT_A16B16G16R16F, &first);
    Texture* b = RenderTarget(FMT_A16B16G16R16F, &second);
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    ASSERT_TRUE(device_->SetRenderTarget(0, first));
    ASSERT_TRUE(device_->SetRenderTarget(1, second));
    SetValue(0.25f, 0.5f, 0.75f, 1.0f);
    // The shader writes (0.25, 0.5, 0.75, 1) to target 0 and the same value swizzled by wzyx, (1,
    // 0.75, 0.5, 0.25), to target 1. The reversed order shows that each output reached its own
    // target and not a copy of the other.
    DrawTechnique("TwoTargets");
    std::vector<float> ta, tb;
    ASSERT_TRUE(device_->ReadSurface(first, &ta));
    ASSERT_TRUE(device_->ReadSurface(second, &tb));
    // ReadSurface yields floats in r, g, b, a order, so indices 0 and 3 are the red and alpha of
    // the first texel.
    EXPECT_FLOAT_EQ(ta[0], 0.25f);
    EXPECT_FLOAT_EQ(ta[3], 1.0f);
    EXPECT_FLOAT_EQ(tb[0], 1.0f);
    EXPECT_FLOAT_EQ(tb[3], 0.25f);
    // The device gets its back buffer again and slot 1 is emptied before the surfaces are
    // released, so neither stays bound as a target.
    ASSERT_TRUE(device_->SetRenderTarget(0, backBuffer));
    ASSERT_TRUE(device_->SetRenderTarget(1, nullptr));
    SafeRelease(backBuffer);
    SafeRelease(first);
    SafeRelease(second);
    SafeRelease(a);
    SafeRelease(b);
}

// Values an 8-bit target would round or clamp keep their value in a half-float target, and
// additive passes accumulate them.
TEST_F(EffectTest, HalfFloatTargetKeepsValuesAndAccumulates) {
    Surface *surface = nullptr, *backBuffer = nullptr;
    Texture* target = RenderTarget(FMT_A16B16G16R16F, &surface);
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    ASSERT_TRUE(device_->SetRenderTarget(0, surface));
    // Each value would suffer in eight bits: 1/3 is rounded, 100/3 is clamped to 1, -1/3 is
    // clamped to 0, and 1/1024 is about a quarter of a step of 1/255 and would vanish.
    const float values[] = {1.0f / 3.0f, 100.0f / 3.0f, -1.0f / 3.0f, 1.0f / 1024.0f};
    for (float value : values) {
        SCOPED_TRACE(value);
        // Clearing to zero starts each sum afresh; without it the total of the previous value
        // would be added in.
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0));
        SetValue(value, value, value, value);
        // With One, One and Add, each draw adds the value to what the target holds, so three draws
        // leave three times the value: 100/3 ends near 100.
        DrawTechnique("Accumulate");
        DrawTechnique("Accumulate");
        DrawTechnique("Accumulate");
        std::vector<float> texels;
        ASSERT_TRUE(device_->ReadSurface(surface, &texels));
        // The tolerance is relative, 0.2 percent of the expected sum: 0.2 at 100, but about
        // 0.000006 at 3/1024. A half float has 11 significant bits, a relative step of up to about
        // 0.001, so an absolute limit would be too loose for the small value or too tight for the
        // large one.
        EXPECT_NEAR(texels[0], 3 * value, std::fabs(3 * value) * 2e-3);
    }
    device_->SetRenderTarget(0, backBuffer);
    SafeRelease(backBuffer);
    SafeRelease(surface);
    SafeRelease(target);
}

TEST_F(EffectTest, EndRestoresTheStatesThePassesSet) {
    // Both starting values differ from what pass P0 sets (blending on, source One), so a state
    // that was not applied or not restored shows up.
    device_->SetRenderState(RS_ALPHABLENDENABLE, 0);
    device_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    unsigned passes = 0;
    ASSERT_TRUE(effect_->SetTechnique("Accumulate"));
    ASSERT_TRUE(effect_->Begin(&passes, 0));
    ASSERT_TRUE(effect_->BeginPass(0));
    Dword value = 0;
    device_->GetRenderState(RS_SRCBLEND, &value);
    EXPECT_EQ(value, static_cast<Dword>(BLEND_ONE));
    ASSERT_TRUE(effect_->EndPass());
    ASSERT_TRUE(effect_->End());
    device_->GetRenderState(RS_SRCBLEND, &value);
    EXPECT_EQ(value, static_cast<Dword>(BLEND_SRCALPHA));
    device_->GetRenderState(RS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);

    // Blending is off at this point, as just checked. With FX_DONOTSAVESTATE, End puts nothing
    // back, so the 1 read afterwards can only be what the pass left behind.
    ASSERT_TRUE(effect_->Begin(&passes, FX_DONOTSAVESTATE));
    ASSERT_TRUE(effect_->BeginPass(0));
    ASSERT_TRUE(effect_->EndPass());
    ASSERT_TRUE(effect_->End());
    device_->GetRenderState(RS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 1u);
}

// The sampler states the texture parameters declare hold during the passes and give way to the
// device's own values at End (g_tSource is on unit 0, g_tEnvMap on unit 1).
TEST_F(EffectTest, EndRestoresTheSamplerStatesOfTheParameters) {
    // One sampler state to follow: `before` is set on the device by the test, `during` is what the
    // effect source declares. The two differ in each row, so neither check can pass by
    // coincidence.
    struct Case {
        unsigned unit;
        SamplerState state;
        Dword before, during;
    };
    const Case cases[] = {
        {0, SAMP_MINFILTER, TEXF_LINEAR, TEXF_POINT},
        {0, SAMP_MAGFILTER, TEXF_NONE, TEXF_POINT},
        {0, SAMP_ADDRESSU, TADDRESS_WRAP, TADDRESS_CLAMP},
        {0, SAMP_ADDRESSV, TADDRESS_MIRROR, TADDRESS_CLAMP},
        {1, SAMP_MINFILTER, TEXF_LINEAR, TEXF_POINT},
    };
    // These have to be in place before Begin, since they are the values the effect must bring back
    // at End.
    for (const Case& c : cases) {
        device_->SetSamplerState(c.unit, c.state, c.before);
    }
    unsigned passes = 0;
    ASSERT_TRUE(effect_->SetTechnique("Accumulate"));
    ASSERT_TRUE(effect_->Begin(&passes, 0));
    ASSERT_TRUE(effect_->BeginPass(0));
    // The shaders of Accumulate sample no texture, yet the declared states are expected on units 0
    // and 1: they belong to the effect's parameters, not to what a pass reads.
    for (const Case& c : cases) {
        Dword value = 0;
        device_->GetSamplerState(c.unit, c.state, &value);
        EXPECT_EQ(value, c.during) << c.unit << " " << c.state;
    }
    ASSERT_TRUE(effect_->EndPass());
    ASSERT_TRUE(effect_->End());
    for (const Case& c : cases) {
        Dword value = 0;
        device_->GetSamplerState(c.unit, c.state, &value);
        EXPECT_EQ(value, c.before) << c.unit << " " << c.state;
    }
}

TEST_F(EffectTest, CubeLookupPicksTheFaceOfTheDirection) {
    // One opaque ARGB colour per face, in the order +X, -X, +Y, -Y, +Z, -Z that `directions` below
    // follows.
    const uint32_t colors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    DdsSpec spec;
    spec.edge = 4;
    // An edge of 4 has the levels 4, 2 and 1, so three levels make the chain complete.
    spec.mipCount = 3;
    const std::vector<uint8_t> dds = DdsCube(spec, colors);
    CubeTexture* cube = nullptr;
    ASSERT_TRUE(CreateCubeTextureFromFileInMemory(device_, dds.data(), dds.size(), &cube));
    ASSERT_TRUE(effect_->SetTexture("g_tEnvMap", cube));
    // The component of size 1 is the largest and so selects the face; the small ones move the
    // lookup off the face's centre while keeping it well away from the edges.
    const float directions[6][3] = {{1, 0.2f, 0.1f},  {-1, 0.1f, 0.2f}, {0.2f, 1, 0.1f},
                                    {0.1f, -1, 0.2f}, {0.2f, 0.1f, 1},  {0.1f, 0.2f, -1}};
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        DrawTechnique("CubeLookup", directions[face][0], directions[face][1], directions[face][2]);
        const auto pixels = BackBuffer();
        const uint32_t argb = colors[face];
        // Pixel gives red in the top byte and alpha in the lowest, so the ARGB colour is rotated
        // left by eight bits to match: 0xFFFF0000 becomes 0xFF0000FF.
        EXPECT_EQ(Pixel(pixels, kW, 4, 4), (argb << 8) | (argb >> 24));
    }
    SafeRelease(cube);
}

// Sources that must not build, each with the reason.
// Every pixel of a full-target quad reads its own texel's centre: at two target sizes, a
// texture whose texels encode their coordinates comes back texel for texel through a
// bilinear filter (half a texel off would mix neighbours), row 0 on top.
TEST_F(EffectTest, FullTargetQuadReadsEveryTexelAtItsCentre) {
    // The back buffer's depth buffer is smaller than the targets.
    ASSERT_TRUE(device_->SetDepthStencilSurface(nullptr));
    // One size is odd in both directions and no power of two, the other is even, so an offset that
    // happens to cancel at one size can still show at the other.
    for (const auto& [w, h] : {std::pair{37u, 23u}, std::pair{64u, 48u}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // Widening w first makes the product a size_t, not an unsigned int.
        std::vector<uint32_t> argb(size_t{w} * h);
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                argb[y * w + x] =
                    ColorArgb(255, (x * 37) & 255, (y * 53) & 255, ((x ^ y) * 11) & 255);
            }
        }
        Texture* source = MakeTexture(w, h, argb);
        Texture* target = nullptr;
        Surface* surface = nullptr;
        ASSERT_TRUE(device_->CreateTexture(w, h, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                           &target, nullptr));
        ASSERT_TRUE(target->GetSurfaceLevel(0, &surface));
        ASSERT_TRUE(device_->SetRenderTarget(0, surface));
        // Resolve samples g_tFiltered, the parameter declared with a linear filter. A point filter
        // would snap to the nearest texel and hide a small shift.
        ASSERT_TRUE(effect_->SetTexture("g_tFiltered", source));
        // The sizes are run-time values here, so they need an explicit conversion before they can
        // go into the braced float fields.
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        // The corners lie at 0 and at the full size, with no half-pixel shift. Pixel 0 then has
        // its centre at 0.5, and at w = 37 the shader looks up 0.5 / 37, which is the centre of
        // texel 0.
        const BlobVertex quad[4] = {{0.0f, 0.0f, 0, 1, {0, 0}, {0, 0}, 0, {0, 0, 0}},
                                    {fw, 0.0f, 0, 1, {1, 0}, {0, 0}, 0, {0, 0, 0}},
                                    {0.0f, fh, 0, 1, {0, 1}, {0, 0}, 0, {0, 0, 0}},
                                    {fw, fh, 0, 1, {1, 1}, {0, 0}, 0, {0, 0, 0}}};
        ASSERT_TRUE(effect_->SetTechnique("Resolve"));
        unsigned passes = 0;
        ASSERT_TRUE(effect_->Begin(&passes, 0));
        ASSERT_TRUE(effect_->BeginPass(0));
        ASSERT_TRUE(device_->SetFVF(kBlobFvf));
        ASSERT_TRUE(device_->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(BlobVertex)));
        ASSERT_TRUE(effect_->EndPass());
        ASSERT_TRUE(effect_->End());
        std::vector<uint8_t> rgba(size_t{w} * h * 4);
        // The last argument is the row pitch: four bytes a pixel with no padding, which the index
        // computed in the check below relies on.
        ASSERT_TRUE(device_->ReadSurfaceBytes(surface, rgba.data(), w * 4));
        int wrong = 0;
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                const uint8_t* p = &rgba[(size_t{y} * w + x) * 4];
                const uint32_t want = argb[y * w + x];
                // The surface comes back as bytes in r, g, b order while the source is packed
                // ARGB, hence the shifts. Red grows by 37 (mod 256) from one column to the next
                // and green by 53 from one row to the next, so a texel from the wrong place fails
                // this exact comparison. Alpha is left out.
                if (p[0] != ((want >> 16) & 255) || p[1] != ((want >> 8) & 255) ||
                    p[2] != (want & 255)) {
                    // Every mismatch is counted, but only the first three are described; a shifted
                    // picture would otherwise print a line for nearly each pixel.
                    if (++wrong <= 3) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[0]) << " "
                                      << int(p[1]) << " " << int(p[2]);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        SafeRelease(surface);
        SafeRelease(target);
        SafeRelease(source);
    }
}

TEST_F(EffectTest, BrokenSourcesFailWithAMessage) {
    // Two well-formed stages shared by several cases, so that what fails there is the technique
    // that follows and not a shader.
    const std::string stages =
        "vertex VS %{ void main() { gl_Position = gfx_PixelToClip(gfx_Position); } %}\n"
        "fragment FS %{ void main() { gfx_Target0 = vec4(1.0); } %}\n";
    // The cases break the source at different depths: text that does not parse, names or values
    // the effect language lacks, such as ZEnabled or Half, a pass naming a stage that is not
    // defined, and GLSL that fails to compile or to link. In the link case each shader is valid
    // alone, but `a` is a vec2 on one side and a vec3 on the other.
    const struct {
        const char* what;
        std::string source;
    } cases[] = {
        {"empty", ""},
        {"unterminated GLSL", "vertex VS %{ void main() {}"},
        {"unknown state", stages + "technique T { pass P { vertex = VS; fragment = FS; "
                                   "ZEnabled = true; } }"},
        {"bad value", stages + "technique T { pass P { vertex = VS; fragment = FS; "
                               "SrcBlend = Half; } }"},
        {"missing stage", stages + "technique T { pass P { vertex = VS; fragment = PS; } }"},
        {"pass without stages", stages + "technique T { pass P { ZEnable = false; } }"},
        {"GLSL error",
         "vertex VS %{ void main() { gl_Position = nonsense; } %}\n"
         "fragment FS %{ void main() { gfx_Target0 = vec4(1.0); } %}\n"
         "technique T { pass P { vertex = VS; fragment = FS; } }"},
        {"link error",
         "vertex VS %{ out vec2 a; void main() { gl_Position = vec4(0); a = "
         "vec2(0); } %}\n"
         "fragment FS %{ in vec3 a; void main() { gfx_Target0 = vec4(a, 1.0); } %}\n"
         "technique T { pass P { vertex = VS; fragment = FS; } }"},
        {"reserved name", "matrix gfx_Target;"},
        {"twice", "matrix g_m; matrix g_m;"},
        {"stray character", "matrix g_m; @"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A non-null start value, so the null check below proves that a failing CreateEffect
        // writes the pointer itself. It must not be dereferenced.
        Effect* effect = reinterpret_cast<Effect*>(1);
        std::string errors;
        EXPECT_FALSE(CreateEffect(device_, c.source.data(), c.source.size(), 0, &effect, &errors));
        EXPECT_EQ(effect, nullptr);
        // The empty source has to fail like the rest, but no message is demanded for it.
        if (!c.source.empty()) {
            EXPECT_FALSE(errors.empty());
        }
    }
}

// Point lists draw: a square point of side n covers exactly the n x n pixels around its
// centre, on a render target and on the back buffer, and gl_PointCoord finds each pixel's own
// texel (half a texel off would mix neighbours through the bilinear filter: 18 to 27 values
// here), row 0 on top.
class SquarePointsTest : public EffectTest {
  protected:
    // Replaces the base SetUp instead of calling it, because the device needs a 64 x 48 back
    // buffer: the largest square is 32 pixels wide and would not fit in 8 x 8. The inherited
    // TearDown still releases effect_.
    void SetUp() override {
        OpenDevice(kSide, kSide * 3 / 4);
        std::string errors;
        ASSERT_TRUE(CreateEffect(device_, kEffect, sizeof(kEffect) - 1, 0, &effect_, &errors))
            << errors;
    }
    static constexpr unsigned kSide = 64;
};

TEST_F(SquarePointsTest, CoverTheirPixelsAndFindTheirTexels) {
    // Five floats matching kPointFvf: the position, then the side, which VS_Square reads as
    // gfx_TexCoord0.x and writes to gl_PointSize.
    struct Point {
        float x, y, z, rhw, side;
    };
    // One texture set holding a single float. In the points below, each centre is the corner plus
    // half the side: (10, 10) with side 2 gives (11, 11), so the edges fall on whole pixel
    // boundaries.
    constexpr Dword kPointFvf = FVF_XYZRHW | FVF_TEX1 | FvfTexCoordSize1(0);
    // Corners (3, 4), (10, 10), (24, 0), (0, 16) and (40, 24).
    const Point points[] = {{3.5f, 4.5f, 0, 1, 1},
                            {11.0f, 11.0f, 0, 1, 2},
                            {32.0f, 8.0f, 0, 1, 16},
                            {16.0f, 32.0f, 0, 1, 32},
                            {48.0f, 32.0f, 0, 1, 16}};
    const unsigned w = kSide, h = kSide * 3 / 4;
    std::vector<uint32_t> argb(size_t{w} * h);
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // Blue is a constant 200, so a covered pixel is far from the cleared 0 whatever its
            // red and green are, and a gap or an extra pixel cannot slip under the tolerance.
            argb[y * w + x] = ColorArgb(255, (x * 37 + 1) & 255, (y * 53 + 1) & 255, 200);
        }
    }
    Texture* source = MakeTexture(w, h, argb);
    Texture* target = nullptr;
    Surface* surface = nullptr;
    Surface* backBuffer = nullptr;
    ASSERT_TRUE(device_->CreateTexture(w, h, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                       &target, nullptr));
    ASSERT_TRUE(target->GetSurfaceLevel(0, &surface));
    ASSERT_TRUE(device_->GetRenderTarget(0, &backBuffer));
    // The same draw and the same expectations run on both kinds of target, so a picture turned
    // upside down on one of them fails.
    for (Surface* drawn : {surface, backBuffer}) {
        SCOPED_TRACE(drawn == surface ? "render target" : "back buffer");
        ASSERT_TRUE(device_->SetRenderTarget(0, drawn));
        // Pixels outside the squares are expected to be 0, and this clear is what makes them so.
        ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0));
        ASSERT_TRUE(effect_->SetTexture("g_tFiltered", source));
        ASSERT_TRUE(effect_->SetTechnique("Squares"));
        unsigned passes = 0;
        ASSERT_TRUE(effect_->Begin(&passes, 0));
        ASSERT_TRUE(effect_->BeginPass(0));
        ASSERT_TRUE(device_->SetFVF(kPointFvf));
        ASSERT_TRUE(device_->DrawPrimitiveUP(PT_POINTLIST, 5, points, sizeof(Point)));
        ASSERT_TRUE(effect_->EndPass());
        ASSERT_TRUE(effect_->End());
        std::vector<uint8_t> rgba(size_t{w} * h * 4);
        if (drawn == surface) {
            ASSERT_TRUE(device_->ReadSurfaceBytes(surface, rgba.data(), w * 4));
        } else {
            unsigned bw = 0, bh = 0;
            // The back buffer reports its own size, which is checked before indexing, since the
            // loops below assume w x h pixels.
            ASSERT_TRUE(device_->ReadBackBuffer(&rgba, &bw, &bh));
            ASSERT_EQ(bw, w);
            ASSERT_EQ(bh, h);
        }
        int wrong = 0;
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                bool inside = false;
                for (const Point& p : points) {
                    // A pixel counts as covered when its centre is less than half a side from the
                    // point in both directions. For the point at 11 with side 2, pixels 10 and 11
                    // are 0.5 away and inside, while 9 and 12 are 1.5 away and outside.
                    inside = inside || (std::fabs(x + 0.5f - p.x) < p.side / 2 &&
                                        std::fabs(y + 0.5f - p.y) < p.side / 2);
                }
                const uint32_t want = inside ? argb[y * w + x] : 0;
                const uint8_t* got = &rgba[(size_t{y} * w + x) * 4];
                // Within 4: a window's framebuffer moves the picture up by a sixty-fourth of
                // a pixel (see gfx_PixelToClip), and the filter mixes in a little of the row
                // next to it.
                const auto off = [](uint8_t a, uint32_t b) {
                    // Both sides become int first, so the difference can be negative. Green
                    // changes by 53 between rows, or by 203 where it wraps at 256; a sixty-fourth
                    // of 203 is about 3.2, which stays within 4.
                    return std::abs(int{a} - int(b)) > 4;
                };
                if (off(got[0], (want >> 16) & 255) || off(got[1], (want >> 8) & 255) ||
                    off(got[2], want & 255)) {
                    if (++wrong <= 3) {
                        ADD_FAILURE()
                            << "pixel " << x << "," << y << (inside ? " inside" : "") << " is "
                            << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // The loop ends with the back buffer bound, and binding it here keeps that true whatever the
    // order of the loop, so the surface released below is not the current target.
    ASSERT_TRUE(device_->SetRenderTarget(0, backBuffer));
    SafeRelease(backBuffer);
    SafeRelease(surface);
    SafeRelease(target);
    SafeRelease(source);
}

}  // namespace
}  // namespace gfx_test
