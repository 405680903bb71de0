/*
 * Builds a variant of the archive's effect by editing its text and swaps it into a test scene.
 * PlainEffectSource inserts the plain stages ahead of the first technique, then cuts each
 * requested technique out and appends a plain one under the same name, so lookups by name still
 * work. UseEffect compiles such a text and hands the result to the scene. An empty string stands
 * for an edit that could not be made, and UseEffect turns it into a test failure.
 */
#include "plain_effect.h"

#include <gtest/gtest.h>

namespace {

// These stages call functions they do not define, such as FootprintWeight and ShadeSurface, so
// they compile only as part of the archive's effect text.
const char* const kPlainShaders = R"(
vertex VS_BlobPlain %{
    out vec2 footprint;
    out vec3 blobColour;
    out vec2 accumulated;
    void main() {
        // Frame pixels to accumulation pixels, as the effect maps them.
        vec4 position = gfx_Position;
        position.xy *= AccumulationScale();
        gl_Position = gfx_PixelToClip(position);
        footprint = gfx_TexCoord0.xy;
        accumulated = position.xy / vec2(textureSize(g_tNormalBuffer, 0));
        blobColour = gfx_TexCoord3.xyz;
    }
%}

fragment PS_AccumulatePlain %{
    in vec2 footprint;
    in vec3 blobColour;
    in vec2 accumulated;
    void main() {
        // The sums so far at this very texel (the colour buffer's sampler filters).
        ivec2 texel = ivec2(accumulated * vec2(textureSize(g_tNormalBuffer, 0)));
        float w = FootprintWeight(footprint);
        gfx_Target0 = texelFetch(g_tNormalBuffer, texel, 0) + WeightedNormal(footprint, w);
        gfx_Target1 = texelFetch(g_tColorBuffer, texel, 0) + vec4(blobColour * w, w);
    }
%}

vertex VS_CoverPlain %{
    flat out vec4 square;
    void main() {
        // The lighting's square points as they come (the frame makes them tile the whole
        // frame): the centre in pixels, the side in TEXCOORD0.x; the square's corner and
        // edges in pixels along gl_PointCoord, which runs down the frame only where
        // gfx_PixelToClip turns y round.
        gl_Position = gfx_PixelToClip(gfx_Position);
        float side = gfx_TexCoord0.x;
        gl_PointSize = side;
        vec2 edges = vec2(side, gfx_PixelScale.y < 0.0 ? side : -side);
        square = vec4(gfx_Position.xy - 0.5 * edges, edges);
    }
%}

fragment PS_LightPlain %{
    flat in vec4 square;
    void main() {
        vec2 pixel = square.xy + gl_PointCoord * square.zw;
        // The sums filtered at the pixel's place in the accumulation textures.
        vec2 at = pixel * AccumulationScale() / vec2(textureSize(g_tSourceBlob, 0));
        vec4 sums = texture(g_tSourceBlob, at);
        gfx_Target0 = ShadeSurface(sums, texture(g_tColorBuffer, at), fwidth(sums.w),
                                   SceneRotation());
    }
%}
)";

struct Replacement {
    PlainTechnique which;
    const char* name;  // the technique it stands in for
    const char* vertex;
    const char* fragment;
    const char* states;  // lines of the one pass; blending is left as the frame sets it
};

// The accumulating shader adds the fetched sums itself, so its pass turns blending off; blending
// as well would count the earlier sums twice.
const Replacement kReplacements[] = {
    {PlainTechnique::Blend, "BlobBlend", "VS_BlobPlain", "PS_AccumulatePlain",
     "ZEnable = false; AlphaBlendEnable = false;"},
    {PlainTechnique::Light, "BlobLight", "VS_CoverPlain", "PS_LightPlain", "ZEnable = false;"},
};

// The text starts with a newline and has a space after the name because RemoveTechnique searches
// for exactly that pattern. An appended technique can thus be found and replaced again.
std::string TechniqueText(const Replacement& r) {
    return std::string("\ntechnique ") + r.name +
           " {\n    pass Plain {\n        vertex = " + r.vertex +
           ";\n        fragment = " + r.fragment + ";\n        " + r.states + "\n    }\n}\n";
}

// Removes technique `name` (up to the next technique or the end); false when it is missing.
bool RemoveTechnique(std::string& source, const std::string& name) {
    // The newline before and the space after keep the match to a whole name at the start of a
    // line: "BlobBlend" does not match a longer name that begins with it.
    const size_t start = source.find("\ntechnique " + name + " ");
    if (start == std::string::npos) {
        return false;
    }
    // The search starts one further on so as not to find the same technique again. With start 100
    // and end 250, characters 101 to 249 go and both newlines stay.
    const size_t end = source.find("\ntechnique ", start + 1);
    source.erase(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    return true;
}

}  // namespace

std::string PlainEffectSource(const std::vector<PlainTechnique>& plain) {
    // The plain stages go before the techniques, which name them.
    std::string source = HeadlessScene::ArchiveEffectSource();
    const size_t techniques = source.find("\ntechnique ");
    if (techniques == std::string::npos) {
        return std::string();
    }
    source.insert(techniques, kPlainShaders);
    for (PlainTechnique which : plain) {
        for (const Replacement& r : kReplacements) {
            if (r.which != which) {
                continue;
            }
            // A technique listed twice does no harm: the second round removes the plain block just
            // appended and appends it again.
            if (!RemoveTechnique(source, r.name)) {
                return std::string();
            }
            source += TechniqueText(r);
        }
    }
    return source;
}

bool UseEffect(HeadlessScene& scene, const std::string& source) {
    gfx::Effect* effect = nullptr;
    std::string errors;
    if (source.empty() ||
        !gfx::CreateEffect(scene.device, source.data(), source.size(), 0, &effect, &errors)) {
        ADD_FAILURE() << "the plain effect does not build: " << errors;
        return false;
    }
    // The old effect goes only after the new one has compiled, so a failed build leaves the scene
    // as it was.
    gfx::SafeRelease(scene.effect.effect);
    scene.effect.effect = effect;
    // The stored technique came from the effect just released, so it has to be fetched from the
    // new one.
    scene.effect.blendTechnique = effect->GetTechniqueByName("BlobBlend");
    return true;
}
