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
// The blobs' quads in pixels, three floats per blob (centre x, centre y, half-size), packed
// row by row: blob b's values are elements 3b, 3b + 1 and 3b + 2.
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

    // The lit surface from the sums at one pixel: colour and coverage (alpha).
    // `wPerPixel` is how much the summed weight changes from one pixel to the next (fwidth);
    // `rotation` turns view-space directions into the cube map's (world) directions.
    vec4 ShadeSurface(vec4 sums, vec4 colourSums, float wPerPixel, mat3 rotation) {
        float w = sums.w;
        if (w <= 0.0) {
            return vec4(0.0);
        }
        // Coverage: the threshold crossing, smoothed over about one pixel.
        // Only a tiny blob changes by more than kThreshold per pixel; its edge is then hard.
        float coverage =
            clamp((w - kThreshold) / clamp(wPerPixel, 1e-6, kThreshold) + 0.5, 0.0, 1.0);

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

    // How far from its centre, in units of its quad's half-size, a blob can lift the sum
    // to kThreshold / 2 (the least the edge smoothing ever shows) together with the
    // `blobs` - 1 others whose footprints meet its own: one of them must bring at least
    // kThreshold / (2 * blobs), and a footprint never exceeds its gaussian. 3% more covers
    // the footprint texture's filtering.
    float Reach(float blobs) {
        float least = kThreshold / (2.0 * blobs);
        return min(sqrt(-log(least) * 0.125) * 1.03, kSupport);
    }

    // The pixels the lighting can change lie within a reach disc of some blob. The four
    // corners (in strip order) of a rectangle that holds every disc reaching into the
    // target, turned to whichever of eight angles gives the smallest rectangle; all four at
    // one point when no disc reaches into the target.
    void LitRectangle(out vec2 corners[4]) {
        vec3 discs[5];
        for (int b = 0; b < 5; ++b) {
            discs[b] = vec3(BlobQuadValue(3 * b), BlobQuadValue(3 * b + 1),
                            abs(BlobQuadValue(3 * b + 2)));
        }
        vec2 target = gfx_Target.xy;
        bool any = false;
        vec3 reach[5];
        for (int b = 0; b < 5; ++b) {
            float blobs = 1.0;
            for (int other = 0; other < 5; ++other) {
                if (other != b && distance(discs[b].xy, discs[other].xy) <
                                      kSupport * (discs[b].z + discs[other].z)) {
                    blobs += 1.0;
                }
            }
            reach[b] = vec3(discs[b].xy, discs[b].z * Reach(blobs) + 1.5);
            vec2 nearest = clamp(reach[b].xy, vec2(-0.5), target - 0.5);
            reach[b].z = distance(nearest, reach[b].xy) < reach[b].z ? reach[b].z : -1.0;
            any = any || reach[b].z > 0.0;
        }
        if (!any) {
            corners = vec2[4](vec2(-1.0), vec2(-1.0), vec2(-1.0), vec2(-1.0));
            return;
        }
        float bestArea = 1e38;
        vec2 bestU = vec2(1.0, 0.0);
        vec4 bestExtent = vec4(0.0);
        for (int k = 0; k < 8; ++k) {
            float angle = float(k) * (3.14159265 / 16.0);
            vec2 u = vec2(cos(angle), sin(angle));
            vec2 v = vec2(-u.y, u.x);
            vec4 extent = vec4(1e30, 1e30, -1e30, -1e30);
            for (int b = 0; b < 5; ++b) {
                if (reach[b].z > 0.0) {
                    vec2 along = vec2(dot(reach[b].xy, u), dot(reach[b].xy, v));
                    extent.xy = min(extent.xy, along - reach[b].z);
                    extent.zw = max(extent.zw, along + reach[b].z);
                }
            }
            float area = (extent.z - extent.x) * (extent.w - extent.y);
            if (area < bestArea) {
                bestArea = area;
                bestU = u;
                bestExtent = extent;
            }
        }
        vec2 v = vec2(-bestU.y, bestU.x);
        corners[0] = bestU * bestExtent.x + v * bestExtent.y;
        corners[1] = bestU * bestExtent.z + v * bestExtent.y;
        corners[2] = bestU * bestExtent.x + v * bestExtent.w;
        corners[3] = bestU * bestExtent.z + v * bestExtent.w;
    }

    // The scene's rotation: the world-view-projection matrix's columns 0, 1 and 3 are those
    // of the world-view rotation scaled by the projection.
    mat3 SceneRotation() {
        mat4 m = g_mWorldViewProjection;
        return mat3(normalize(m[0].xyz), normalize(m[1].xyz), normalize(m[3].xyz));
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
    out vec2 screen;
    void main() {
        // Outside the blobs' reach the lighting leaves the frame as it is (alpha 0), so the
        // full-screen quad becomes a rectangle round that reach: only its pixels are shaded.
        vec2 corners[4];
        LitRectangle(corners);
        vec4 position = gfx_Position;
        position.xy = corners[int(gfx_TexCoord0.x + 2.0 * gfx_TexCoord0.y + 0.5)];
        // Nearer than the cleared depth, so the first draw passes and writes it.
        position.z = 0.5;
        gl_Position = gfx_PixelToClip(position);
        // The screen position 0..1, as the full-screen quad carries it: pixel i's centre
        // gets (i + 0.5) / width.
        screen = (position.xy + 0.5) * gfx_Target.zw;
        rotation = SceneRotation();
    }
%}

fragment PS_Light %{
    flat in mat3 rotation;
    in vec2 screen;
    void main() {
        // The quad covers each pixel once: read the sums of this very pixel.
        ivec2 texel = ivec2(screen * vec2(textureSize(g_tSourceBlob, 0)));
        vec4 sums = texelFetch(g_tSourceBlob, texel, 0);
        vec4 surface = ShadeSurface(sums, texelFetch(g_tColorBuffer, texel, 0), fwidth(sums.w),
                                    rotation);
        // One draw stands for the frame's five identical blended draws: they leave the
        // background weighted by (1 - a)^5.
        float clear = 1.0 - surface.a;
        surface.a = 1.0 - clear * clear * clear * clear * clear;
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
