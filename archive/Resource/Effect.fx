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
// The frame is lit straight from the sums at every pixel ("BlobLight").
//
// Cost: the accumulation blends additively, so the copy phase of every blob (whose source is
// the all-zero scratch texture) adds nothing; its vertex shader sees the zero source and
// collapses the quad, so no pixel is shaded. The lighting's five draws share out the tiles
// the frame chose, where the summed footprints can reach the edge (outside them the lighting
// leaves the frame as it is), as square points (two triangles per rectangle would both shade
// the blocks their diagonal cuts), so each pixel is drawn once, without a depth test. That
// draw raises its alpha to what five blended draws of alpha a leave: 1 - (1 - a)^5.

texture2d   g_tSourceBlob   { filter = linear; address = clamp; }
texture2d   g_tNormalBuffer { filter = point; address = clamp; }
texture2d   g_tColorBuffer  { filter = linear; address = clamp; }
texturecube g_tEnvMap       { filter = linear; address = clamp; }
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

    // The scene's rotation: the world-view-projection matrix's columns 0, 1 and 3 are those
    // of the world-view rotation scaled by the projection.
    mat3 SceneRotation() {
        mat4 m = g_mWorldViewProjection;
        return mat3(normalize(m[0].xyz), normalize(m[1].xyz), normalize(m[3].xyz));
    }

    // One draw stands for the frame's five identical blended draws: they leave the background
    // weighted by (1 - a)^5.
    vec4 FiveDraws(vec4 surface) {
        float clear = 1.0 - surface.a;
        return vec4(surface.rgb, 1.0 - clear * clear * clear * clear * clear);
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

vertex VS_Light %{
    flat out mat3 rotation;
    flat out vec4 sumsSquare;
    void main() {
        // Outside the blobs' reach the lighting leaves the frame as it is (alpha 0), so the
        // draws cover only the tiles where the summed footprints can reach the edge: square
        // points, each centre in frame pixels and the side in TEXCOORD0.x, chosen by the frame
        // from the blobs' quads.
        vec4 position = gfx_Position;
        gl_Position = gfx_PixelToClip(position);
        float side = gfx_TexCoord0.x;
        gl_PointSize = side;
        // gl_PointCoord runs from the square's upper left in GL's window coordinates: down the
        // frame where the target keeps row 0 at the top (gfx_PixelToClip turns y round), up
        // it elsewhere. Where a pixel lies in the accumulation's textures (0..1 over their
        // texels) is then the square's corner plus gl_PointCoord along its edges: at the
        // frame's resolution pixel i's centre (i + 0.5) is texel i's, at a lower one the
        // texels around it are filtered.
        vec2 edges = vec2(side, gfx_PixelScale.y < 0.0 ? side : -side);
        vec2 toSums = AccumulationScale() / vec2(textureSize(g_tSourceBlob, 0));
        sumsSquare = vec4((position.xy - 0.5 * edges) * toSums, edges * toSums);
        rotation = SceneRotation();
    }
%}

fragment PS_Light %{
    flat in mat3 rotation;
    flat in vec4 sumsSquare;
    void main() {
        vec2 sumsPosition = sumsSquare.xy + gl_PointCoord * sumsSquare.zw;
        vec4 sums = texture(g_tSourceBlob, sumsPosition);
        gfx_Target0 = FiveDraws(ShadeSurface(sums, texture(g_tColorBuffer, sumsPosition),
                                             fwidth(sums.w), rotation));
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

// Lights the surface straight from the sums at every frame pixel.
technique BlobLight {
    pass Light {
        vertex = VS_Light;
        fragment = PS_Light;
        ZEnable = false;
    }
}
