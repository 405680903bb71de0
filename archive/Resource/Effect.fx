// The blob effect.
//
// Each blob is drawn as a quad over its gaussian footprint and adds, per pixel, its weight w,
// its weighted sphere normal and its weighted colour into two floating-point targets:
//   normal buffer: (sum w * n.x, sum w * n.y, sum w * n.z, sum w)
//   colour buffer: (sum w * colour, sum w)
// The accumulation may run at a lower resolution than the frame (the sums of gaussians are
// smooth). Where the summed weight crosses a threshold lies the surface's edge; inside it the
// surface bulges like the implicit surface of the summed gaussians, so blobs that touch flow
// together through a neck. The surface reflects the scheme's cube map, which turns with the
// scene.
//
// The frame is lit straight from the sums at every pixel ("BlobLight"). The lighting can also
// run in two steps, when the frame asks for it: "BlobShade" shades the surface at half the
// frame's resolution: its colour, and the distance of the texel to the edge in frame pixels.
// "BlobLightShaded" draws over the frame: it filters those texels bilinearly, so the colour is
// interpolated while the edge, anti-aliased over one frame pixel, stays as sharp as at the
// frame's own resolution.
//
// Cost: the accumulation blends additively, so the copy phase of every blob (whose source is
// the all-zero scratch texture) adds nothing; its vertex shader sees the zero source and
// collapses the quad, so no pixel is shaded. The lighting is drawn five times: "BlobLight"
// over the tiles the frame chose, where the summed footprints can reach the edge (outside
// them the lighting leaves the frame as it is), the two-step lighting over an octagon round
// one blob's reach that each draw's vertex shader places; their depth states let only the
// first draw that covers a pixel through (it writes a depth the later ones fail). The frame's
// draw raises its alpha to what five blended draws of alpha a leave: 1 - (1 - a)^5.

texture2d   g_tSourceBlob   { filter = linear; address = clamp; }
texture2d   g_tNormalBuffer { filter = point; address = clamp; }
texture2d   g_tColorBuffer  { filter = linear; address = clamp; }
texturecube g_tEnvMap       { filter = linear; address = clamp; }
// The shaded surface at half the frame's resolution: colour, and the encoded edge distance.
texture2d   g_tShade        { filter = linear; address = clamp; }
matrix      g_mWorldViewProjection;
// The blobs' quads in pixels, three floats per blob (centre x, centre y, half-size), packed
// row by row: blob b's values are elements 3b, 3b + 1 and 3b + 2. Element 15 is the
// accumulation targets' pixels per frame pixel (the accumulation may run at a lower
// resolution than the frame).
matrix      g_mBlobQuads;

glsl %{
    // Summed weight at the surface's edge: a lone blob shows out to half of its quad
    // (exp(-8 * 0.5^2)).
    const float kThreshold = 0.1353353;
    // A blob's footprint ends at kSupport of its quad's half-size: from kTaperStart on the
    // gaussian fades smoothly to 0 at kSupportEnd, just inside, and the quad is drawn only
    // that far out. The outer ring of the quad, where the gaussian is below 0.6%, would add
    // nothing; the fade keeps the summed field, and so the surface's normals, smooth.
    const float kSupport = 0.8;
    const float kTaperStart = 0.6;
    const float kSupportEnd = 0.79;

    // Footprint weight of a blob at its quad coordinates 0..1; texel centres of the
    // footprint texture sit half a texel off the quad's own grid.
    float FootprintWeight(vec2 footprint) {
        vec2 size = vec2(textureSize(g_tSourceBlob, 0));
        float g = texture(g_tSourceBlob, footprint + 0.5 / size).r;
        float r = length(footprint * 2.0 - 1.0);
        return g * (1.0 - smoothstep(kTaperStart, kSupportEnd, r));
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

    // The stored edge distance spans this many frame pixels on either side of the edge: a
    // frame pixel's coverage needs it within half a pixel, and the texels it filters lie up to
    // two frame pixels further.
    const float kEdgeRange = 3.0;

    // Signed distance, in frame pixels, from the surface's edge (positive inside), where the
    // summed weight changes by `wPerPixel` per frame pixel. Only a tiny blob changes by more
    // than kThreshold per pixel; its edge is then hard.
    float EdgeDistance(float w, float wPerPixel) {
        return (w - kThreshold) / clamp(wPerPixel, 1e-6, kThreshold);
    }

    // The edge smoothed over one pixel.
    float Coverage(float edgeDistance) {
        return clamp(edgeDistance + 0.5, 0.0, 1.0);
    }

    float EncodeEdgeDistance(float edgeDistance) {
        return clamp(0.5 + edgeDistance / (2.0 * kEdgeRange), 0.0, 1.0);
    }

    float DecodeEdgeDistance(float encoded) {
        return (encoded - 0.5) * (2.0 * kEdgeRange);
    }

    // The lit surface from the sums at one pixel: colour and coverage (alpha).
    // `wPerPixel` is how much the summed weight changes from one pixel to the next (fwidth);
    // `rotation` turns view-space directions into the cube map's (world) directions.
    vec4 ShadeSurface(vec4 sums, vec4 colourSums, float wPerPixel, mat3 rotation) {
        float w = sums.w;
        if (w <= 0.0) {
            return vec4(0.0);
        }
        float coverage = Coverage(EdgeDistance(w, wPerPixel));

        // Height of the implicit surface of the summed gaussians above the edge, and its
        // normal: the weighted mean offset of the footprints tilts it.
        vec2 slope = sums.xy / w;
        float height = sqrt(max(log(w / kThreshold), 0.0) * 0.125);
        vec3 n = normalize(vec3(slope, height + 1e-4));
        // View space of the scene: x right, y up, z away from the eye.
        vec3 nView = vec3(n.x, -n.y, -n.z);
        vec3 tint = colourSums.rgb / max(colourSums.w, 1e-6);

        vec3 reflected = reflect(vec3(0.0, 0.0, 1.0), nView);
        vec3 env = texture(g_tEnvMap, rotation * reflected).rgb;

        // Glossy liquid: the environment dominates at grazing angles (Fresnel), the blob's
        // own colour shows where the surface faces the viewer and the light.
        float grazing = 1.0 - n.z;
        float fresnel = 0.35 + 0.65 * grazing * grazing * grazing;
        const vec3 lightDir = vec3(-0.4417, 0.6626, -0.6047);
        float diffuse = clamp(dot(nView, lightDir), 0.0, 1.0);
        float highlight = clamp(dot(reflected, lightDir), 0.0, 1.0);
        highlight *= highlight;  // ^2
        highlight *= highlight;  // ^4
        highlight *= highlight;  // ^8
        highlight *= highlight;  // ^16
        highlight *= highlight;  // ^32

        vec3 body = tint * (0.8 + 1.6 * diffuse);
        vec3 colour = mix(body, env * 1.2, fresnel) + env * 0.35 + vec3(highlight * 0.8);
        return vec4(colour, coverage);
    }

    float BlobQuadValue(int k) {
        return g_mBlobQuads[k % 4][k / 4];
    }

    // Accumulation pixels per frame pixel.
    float AccumulationScale() {
        return BlobQuadValue(15);
    }

    // Centre and half-size (z) of the blob quad that has the pixel position `position` at
    // its corner `corner` (0 or 1 in x and y): the nearest match among the blobs. Blobs that
    // match equally well have the same quad.
    vec3 OwnBlobQuad(vec2 position, vec2 corner) {
        vec3 best = vec3(position, 0.0);
        float bestDistance = 1e30;
        for (int b = 0; b < 5; ++b) {
            vec3 quad = vec3(BlobQuadValue(3 * b), BlobQuadValue(3 * b + 1),
                             BlobQuadValue(3 * b + 2));
            vec2 expected = quad.xy + (corner * 2.0 - 1.0) * quad.z;
            float d = dot(position - expected, position - expected);
            if (d < bestDistance) {
                bestDistance = d;
                best = quad;
            }
        }
        return best;
    }

    // Bound on how much one blob's footprint changes per frame pixel, times its quad's
    // half-size in pixels: the gaussian exp(-8 u^2) is steepest at u = 1/4 (16 u exp(-8 u^2)
    // = 2.43), the taper adds less than that; fwidth adds both directions (sqrt 2); 25% more
    // covers the footprint texture's filtering and the coarse derivatives.
    const float kSlopeBound = 4.3;

    // How far from its centre, in units of its quad's half-size, a blob can lift the sum
    // to the least summed weight `least` together with the `blobs` - 1 others whose
    // footprints meet its own: one of them must bring at least least / blobs, and a footprint
    // never exceeds its gaussian. 3% more covers the footprint texture's filtering.
    float Reach(float least, float blobs) {
        return min(sqrt(-log(least / blobs) * 0.125) * 1.03, kSupport);
    }

    // The pixels the lighting can change lie within a reach disc of some blob. Corner
    // `corner` (0..7, counted round; frame pixels) of the octagon round blob `k`'s disc grown
    // by `margin` frame pixels, every corner at one point outside when it does not
    // reach into the frame of `frameSize` pixels.
    vec2 LitCorner(int k, int corner, float margin, vec2 frameSize) {
        vec3 discs[5];
        for (int b = 0; b < 5; ++b) {
            discs[b] = vec3(BlobQuadValue(3 * b), BlobQuadValue(3 * b + 1),
                            abs(BlobQuadValue(3 * b + 2)));
        }
        // The blobs whose footprints meet blob k's, k among them, and a bound on how much
        // their sum changes per frame pixel there.
        float blobs = 0.0;
        float slope = 0.0;
        for (int other = 0; other < 5; ++other) {
            if (other == k || distance(discs[k].xy, discs[other].xy) <
                                  kSupport * (discs[k].z + discs[other].z)) {
                blobs += 1.0;
                slope += kSlopeBound / max(discs[other].z, 1e-3);
            }
        }
        // A pixel shows some coverage only where the sum is within half a pixel's change of
        // kThreshold, and the smoothing never spans more than kThreshold: large blobs, whose
        // sums change slowly, show nothing much below kThreshold.
        float least = kThreshold - 0.5 * min(slope, kThreshold);
        float reach = discs[k].z * Reach(least, blobs) + margin;
        vec2 nearest = clamp(discs[k].xy, vec2(0.0), frameSize);
        if (distance(nearest, discs[k].xy) >= reach) {
            return vec2(-1.0);
        }
        // The octagon's sides touch the disc: its corners lie 1 / cos(22.5 degrees) out.
        float angle = (float(corner) + 0.5) * 0.7853982;
        return discs[k].xy + vec2(cos(angle), sin(angle)) * (reach * 1.0823922);
    }

    // The scene's rotation: the world-view-projection matrix's columns 0, 1 and 3 are those
    // of the world-view rotation scaled by the projection.
    mat3 SceneRotation() {
        mat4 m = g_mWorldViewProjection;
        return mat3(normalize(m[0].xyz), normalize(m[1].xyz), normalize(m[3].xyz));
    }

    // How far, in frame pixels, beyond a blob's reach the frame's pixels lit from the shaded
    // texels (`shadeScale` of them per frame pixel) may show coverage: a lit pixel filters a
    // texel within one shading texel whose sums lift the edge distance above -1/2; those sums,
    // unless the texels coincide with the accumulation's, mix accumulation texels within one
    // of them, one of which lies within the reach. Half a texel more for rounding.
    float LightMargin(float shadeScale) {
        float mixing =
            shadeScale > AccumulationScale() * 1.001 ? 1.0 / AccumulationScale() : 0.0;
        return mixing + 1.5 / shadeScale;
    }

    // A shaded texel from the sums there (`wPerPixel`: their change per frame pixel): in
    // alpha its encoded edge distance e, 0 far outside and 1 well inside; the colour
    // multiplied by e, so that filtering weighs the texels by how far inside they lie. Far
    // outside, where the sums fade to nothing, the colour means nothing; near the edge it
    // continues the surface's.
    vec4 ShadedTexel(vec4 sums, vec4 colourSums, float wPerPixel, mat3 rotation) {
        vec4 surface = ShadeSurface(sums, colourSums, wPerPixel, rotation);
        float e = EncodeEdgeDistance(EdgeDistance(sums.w, wPerPixel));
        return vec4(min(surface.rgb, vec3(1.0)) * e, e);
    }

    // One draw stands for the frame's five identical blended draws: they leave the background
    // weighted by (1 - a)^5.
    vec4 FiveDraws(vec4 surface) {
        float clear = 1.0 - surface.a;
        return vec4(surface.rgb, 1.0 - clear * clear * clear * clear * clear);
    }

    // Colour and coverage of a frame pixel from the shaded texels around it.
    vec4 LitPixel(vec2 shadePosition) {
        vec4 shaded = texture(g_tShade, shadePosition);
        return vec4(shaded.rgb / max(shaded.a, 1e-3), Coverage(DecodeEdgeDistance(shaded.a)));
    }
%}

vertex VS_Blob %{
    out vec2 footprint;
    out vec3 blobColour;
    void main() {
        // The quad shrinks about its centre to the footprint's support; positions and
        // footprint coordinates shrink alike, so every pixel left gets what it got before.
        vec3 quad = OwnBlobQuad(gfx_Position.xy, gfx_TexCoord0.xy);
        vec4 position = gfx_Position;
        position.xy = quad.xy + (gfx_Position.xy - quad.xy) * kSupport;
        // Frame pixels to accumulation pixels: both grids start at the frame's corner.
        position.xy *= AccumulationScale();
        gl_Position = SourceIsEmpty() ? vec4(2.0, 2.0, 2.0, 1.0) : gfx_PixelToClip(position);
        footprint = 0.5 + (gfx_TexCoord0.xy - 0.5) * kSupport;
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

vertex VS_Shade %{
    flat out mat3 rotation;
    flat out float shadeScale;
    out vec2 sumsPosition;
    void main() {
        // Shading texels per frame pixel, carried by the draws' vertices.
        shadeScale = gfx_TexCoord3.y;
        // The octagons of the frame's draws, 1.5 shading texels wider: the frame's pixels
        // filter the shaded texels around them. The target is the shading target.
        vec2 frame = LitCorner(int(gfx_TexCoord2.x + 0.5), int(gfx_TexCoord3.x + 0.5),
                               LightMargin(shadeScale) + 1.5 / shadeScale,
                               gfx_Target.xy / shadeScale);
        vec4 position = gfx_Position;
        position.xy = frame * shadeScale;
        // Nearer than the cleared depth, so the first draw passes and writes it.
        position.z = 0.5;
        gl_Position = gfx_PixelToClip(position);
        sumsPosition = frame * AccumulationScale() / vec2(textureSize(g_tSourceBlob, 0));
        rotation = SceneRotation();
    }
%}

fragment PS_Shade %{
    flat in mat3 rotation;
    flat in float shadeScale;
    in vec2 sumsPosition;
    void main() {
        vec4 sums = texture(g_tSourceBlob, sumsPosition);
        // fwidth measures per shading texel; the edge is smoothed per frame pixel.
        float wPerPixel = fwidth(sums.w) * shadeScale;
        gfx_Target0 =
            ShadedTexel(sums, texture(g_tColorBuffer, sumsPosition), wPerPixel, rotation);
    }
%}

vertex VS_Light %{
    flat out mat3 rotation;
    out vec2 sumsPosition;
    void main() {
        // Outside the blobs' reach the lighting leaves the frame as it is (alpha 0), so the
        // draws cover only the tiles where the summed footprints can reach the edge: frame
        // pixels in the vertices, chosen by the frame from the blobs' quads.
        vec4 position = gfx_Position;
        // Nearer than the cleared depth, so the first draw passes and writes it.
        position.z = 0.5;
        gl_Position = gfx_PixelToClip(position);
        // Where the pixel lies in the accumulation's textures (0..1 over their texels): at
        // the frame's resolution pixel i's centre (i + 0.5) is texel i's, at a lower one the
        // texels around it are filtered.
        sumsPosition = position.xy * AccumulationScale() / vec2(textureSize(g_tSourceBlob, 0));
        rotation = SceneRotation();
    }
%}

vertex VS_LightShaded %{
    out vec2 shadePosition;
    void main() {
        // As VS_Light, over the pixels that may show coverage from the shaded texels.
        float shadeScale = gfx_TexCoord3.y;
        vec4 position = gfx_Position;
        position.xy = LitCorner(int(gfx_TexCoord2.x + 0.5), int(gfx_TexCoord3.x + 0.5),
                                LightMargin(shadeScale), gfx_Target.xy);
        position.z = 0.5;
        gl_Position = gfx_PixelToClip(position);
        shadePosition = position.xy * shadeScale / vec2(textureSize(g_tShade, 0));
    }
%}

fragment PS_Light %{
    flat in mat3 rotation;
    in vec2 sumsPosition;
    void main() {
        vec4 sums = texture(g_tSourceBlob, sumsPosition);
        gfx_Target0 = FiveDraws(ShadeSurface(sums, texture(g_tColorBuffer, sumsPosition),
                                             fwidth(sums.w), rotation));
    }
%}

fragment PS_LightShaded %{
    in vec2 shadePosition;
    void main() {
        gfx_Target0 = FiveDraws(LitPixel(shadePosition));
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

technique BlobShade {
    pass Shade {
        vertex = VS_Shade;
        fragment = PS_Shade;
        AlphaBlendEnable = false;
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = Less;
    }
}

// Lights the surface straight from the sums at every frame pixel.
technique BlobLight {
    pass Light {
        vertex = VS_Light;
        fragment = PS_Light;
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = Less;
    }
}

// Lights the surface from the texels "BlobShade" shaded.
technique BlobLightShaded {
    pass Light {
        vertex = VS_LightShaded;
        fragment = PS_LightShaded;
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = Less;
    }
}
