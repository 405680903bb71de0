// The blob effect.
//
// Each blob is drawn as a quad over its gaussian footprint and adds, per pixel, its weight w,
// its weighted sphere normal and its weighted colour into two floating-point targets:
//   normal buffer: (sum w * n.x, sum w * n.y, sum w * n.z, sum w)
//   colour buffer: (sum w * colour, sum w)
// The lighting pass reads the sums back and turns the field into a liquid surface: where the
// summed weight crosses a threshold lies the edge (anti-aliased over one pixel), inside it the
// surface bulges like the implicit surface of the summed gaussians, so blobs that touch flow
// together through a neck. The surface reflects the scheme's cube map, which turns with the
// scene.
//
// Cost: the accumulation blends additively, so the copy phase of every blob (whose source is
// the all-zero scratch texture) adds nothing; its vertex shader sees the zero source and
// collapses the quad, so no pixel is shaded. The lighting technique is drawn five times with
// identical input; its depth states let only the first draw through (it writes a depth the
// later ones fail), with its alpha raised to what five blended draws of alpha a leave:
// 1 - (1 - a)^5.

texture2d   g_tSourceBlob   { filter = linear; address = clamp; }
texture2d   g_tNormalBuffer { filter = point; address = clamp; }
texture2d   g_tColorBuffer  { filter = point; address = clamp; }
texturecube g_tEnvMap       { filter = linear; address = clamp; }
matrix      g_mWorldViewProjection;

glsl %{
    // Summed weight at the surface's edge: a lone blob shows out to half of its quad
    // (exp(-8 * 0.5^2)).
    const float kThreshold = 0.1353353;
    // Number of identical lighting draws a frame makes.
    const float kLightDraws = 5.0;

    // Footprint weight of a blob at its quad coordinates 0..1; texel centres of the
    // footprint texture sit half a texel off the quad's own grid.
    float FootprintWeight(vec2 footprint) {
        vec2 size = vec2(textureSize(g_tSourceBlob, 0));
        return texture(g_tSourceBlob, footprint + 0.5 / size).r;
    }

    // A quad whose source footprint is zero adds nothing; it is sent outside the view.
    bool SourceIsEmpty() {
        return textureLod(g_tSourceBlob, vec2(0.5), 0.0).r <= 0.0;
    }

    // Sphere normal over the quad (x right, y down, z towards the viewer), weighted.
    vec4 WeightedNormal(vec2 footprint, float w) {
        vec2 f = footprint * 2.0 - 1.0;
        float nz = sqrt(max(1.0 - dot(f, f), 0.0));
        return vec4(vec3(f, nz) * w, w);
    }

    // The lit surface at screen position uv: colour and coverage (alpha).
    vec4 ShadeSurface(vec2 uv) {
        vec4 sums = texture(g_tSourceBlob, uv);
        float w = sums.w;
        if (w <= 0.0) {
            return vec4(0.0);
        }
        // Coverage: the threshold crossing, smoothed over about one pixel.
        float wAbove = w - kThreshold;
        float coverage = clamp(wAbove / max(fwidth(w), 1e-6) + 0.5, 0.0, 1.0);

        // Height of the implicit surface of the summed gaussians above the edge, and its
        // normal: the weighted mean offset of the footprints tilts it.
        vec2 slope = sums.xy / w;
        float height = sqrt(max(log(w / kThreshold), 0.0) * 0.125);
        vec3 n = normalize(vec3(slope, height + 1e-4));
        // View space of the scene: x right, y up, z away from the eye.
        vec3 nView = vec3(n.x, -n.y, -n.z);

        vec4 colourSums = texture(g_tColorBuffer, uv);
        vec3 tint = colourSums.rgb / max(colourSums.w, 1e-6);

        // The scene's rotation: the world-view-projection matrix's columns 0, 1 and 3 are
        // those of the world-view rotation scaled by the projection.
        mat4 m = g_mWorldViewProjection;
        mat3 rotation = mat3(normalize(m[0].xyz), normalize(m[1].xyz), normalize(m[3].xyz));

        vec3 eyeRay = vec3(0.0, 0.0, 1.0);
        vec3 reflected = reflect(eyeRay, nView);
        vec3 env = texture(g_tEnvMap, rotation * reflected).rgb;

        float facing = clamp(-nView.z, 0.0, 1.0);
        float fresnel = 0.25 + 0.75 * pow(1.0 - facing, 3.0);
        vec3 lightDir = normalize(vec3(-0.4, 0.6, -0.7));
        float diffuse = clamp(dot(nView, lightDir), 0.0, 1.0);
        float highlight = pow(clamp(dot(reflected, lightDir), 0.0, 1.0), 40.0);

        vec3 body = tint * (1.2 + 2.0 * diffuse);
        vec3 colour = mix(body, env, fresnel) + env * 0.45 + vec3(highlight * 0.8);
        return vec4(colour, coverage);
    }
%}

vertex VS_Blob %{
    out vec2 footprint;
    out vec3 blobColour;
    void main() {
        gl_Position = SourceIsEmpty() ? vec4(2.0, 2.0, 2.0, 1.0)
                                      : gfx_PixelToClip(gfx_Position);
        footprint = gfx_TexCoord0.xy;
        blobColour = gfx_TexCoord3.xyz;
    }
%}

fragment PS_Accumulate %{
    in vec2 footprint;
    in vec3 blobColour;
    void main() {
        float w = FootprintWeight(footprint);
        gfx_Target0 = WeightedNormal(footprint, w);
        gfx_Target1 = vec4(blobColour * w, w);
    }
%}

fragment PS_AccumulateNormal %{
    in vec2 footprint;
    in vec3 blobColour;
    void main() {
        gfx_Target0 = WeightedNormal(footprint, FootprintWeight(footprint));
    }
%}

fragment PS_AccumulateColour %{
    in vec2 footprint;
    in vec3 blobColour;
    void main() {
        float w = FootprintWeight(footprint);
        gfx_Target0 = vec4(blobColour * w, w);
    }
%}

vertex VS_Light %{
    out vec2 screen;
    void main() {
        // Nearer than the cleared depth, so the first draw passes and writes it.
        vec4 position = gfx_Position;
        position.z = 0.5;
        gl_Position = gfx_PixelToClip(position);
        screen = gfx_TexCoord0.xy;
    }
%}

fragment PS_Light %{
    in vec2 screen;
    void main() {
        vec4 surface = ShadeSurface(screen);
        // One draw stands for the frame's five identical blended draws.
        surface.a = 1.0 - pow(1.0 - surface.a, kLightDraws);
        gfx_Target0 = surface;
    }
%}

technique BlobBlend {
    pass Accumulate {
        vertex = VS_Blob;
        fragment = PS_Accumulate;
        ZEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
}

technique BlobBlendTwoPasses {
    pass Normal {
        vertex = VS_Blob;
        fragment = PS_AccumulateNormal;
        ZEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
    pass Colour {
        vertex = VS_Blob;
        fragment = PS_AccumulateColour;
        ZEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
}

technique BlobLight {
    pass Light {
        vertex = VS_Light;
        fragment = PS_Light;
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = Less;
    }
}
