#pragma once

// BlobsEffect: everything that draws the blobs. InitEffect picks the render-target mode
// from the device, starts the simulation, builds the effect "Resource/Effect.fx", the
// gaussian footprint, the chosen cube-map scheme, the vertex buffer and the floating-point
// accumulation targets; ReleaseEffect gives them all back. The per-frame code lives in
// frame.h and blob_render.cpp.

#include <cstdint>
#include <vector>

#include "blobs/camera.h"
#include "blobs/light_cover.h"
#include "blobs/simulation.h"
#include "gfx/gfx.h"

// One vertex of the blob quads and of the full-screen quad: a pre-transformed position and
// four texture-coordinate sets of 2, 2, 1 and 3 floats (48 bytes).
struct BlobVertex {
    float x, y, z, rhw;
    float u0, v0;   // TEXCOORD0: footprint corner, or screen position 0..1
    float u1, v1;   // TEXCOORD1: position in the accumulation textures
    float radius;   // TEXCOORD2
    float r, g, b;  // TEXCOORD3: blob colour
};
static_assert(sizeof(BlobVertex) == 48);

inline constexpr gfx::Dword kBlobFvf =
    gfx::FVF_XYZRHW | gfx::FVF_TEX4 | gfx::FvfTexCoordSize1(2) | gfx::FvfTexCoordSize3(3);
static_assert(kBlobFvf == 0x700404);

// The vertex layout of the lighting's square points (CoverPoint): the side in TEXCOORD0.
inline constexpr gfx::Dword kCoverPointFvf =
    gfx::FVF_XYZRHW | gfx::FVF_TEX1 | gfx::FvfTexCoordSize1(0);

inline constexpr int kBlobVertexCount = kBlobCount * 6;
// The blobs are accumulated at a lower resolution than the frame: one accumulation pixel per
// 2 x 2 frame pixels, per 4 x 4 on large frames. The summed field is smooth (gaussians), so
// the lighting, which filters the sums bilinearly, shows the same surface, as long as a blob
// is enough accumulation pixels across: smaller blobs are accumulated on a finer grid, down to
// every frame pixel (they cover few pixels, so that costs little).
inline constexpr int kAccumulationShrink = 2;
inline constexpr int kLargeFrameAccumulationShrink = 4;
inline constexpr float kLeastAccumulationPixelsPerHalfSize = 50.0f;

// Half the side, in frame pixels, of the quad of a blob at the scene's centre, on a frame
// `height` pixels high at the blob scale `blobScale`: how large the blobs show.
float BlobHalfSizeOnScreen(int32_t height, float blobScale);

// Frame pixels per accumulation pixel for the frame and blob scale: the coarsest of the
// frame's grid (kAccumulationShrink, kLargeFrameAccumulationShrink on large frames), half
// of it and every pixel that keeps the blobs kLeastAccumulationPixelsPerHalfSize across.
int32_t AccumulationShrinkFor(int32_t width, int32_t height, float blobScale);

// Frames of this many pixels and more are large: their accumulation runs on a coarser grid.
inline constexpr int64_t kLargeFramePixels = 1280 * 720;

inline constexpr unsigned kGaussianSize = 64;

// Value of the gaussian footprint at texel (x, y) of the 64 x 64 texture: exp(-8 (fx^2 +
// fy^2)) with fx = 2x/64 - 1, fy = 2y/64 - 1. The peak 1 lies at texel (32, 32).
float GaussianTexel(unsigned x, unsigned y);

// The six vertices of each blob's quad (two triangles), blob after blob: the centre seen
// through `worldView` and projected; the quad's half-size is the projected radius times
// `blobScale`. The pixel mapping has twice the scale of the usual viewport mapping and does
// not flip y: projected -0.5..0.5 spans the client area and a larger y lies lower.
void BuildBlobVertices(const BlobRecord (&records)[kBlobCount], const gfx::Matrix& worldView,
                       const gfx::Matrix& projection, int width, int height, float blobScale,
                       BlobVertex* vertices);

class BlobsEffect {
  public:
    BlobsEffect() = default;
    ~BlobsEffect() { ReleaseEffect(); }
    BlobsEffect(const BlobsEffect&) = delete;
    BlobsEffect& operator=(const BlobsEffect&) = delete;

    // Stores the device, camera and client rectangle, then runs SetRTSettings, InitBlobs,
    // InitBlobsEffect, InitBlobsGaussianTexture, InitBlobsData and InitScreenQuad, stopping at
    // the first that fails. `ready` only when all succeed; a failed build keeps what it made
    // until ReleaseEffect.
    bool InitEffect(gfx::Device* device, Camera* camera, int left, int top, int right, int bottom);

    // Clears `ready` and `camera` and releases every owned graphics object.
    void ReleaseEffect();

    // The steps of InitEffect, in their order.
    bool SetRTSettings();
    bool InitBlobsEffect();
    bool InitBlobsGaussianTexture();
    bool InitBlobsData();
    bool InitScreenQuad();

    // Per frame (blob_render.cpp). UpdateBlobVertices refills the vertex buffer from the
    // simulation seen through `worldView`; RenderBlobs accumulates the blobs and lights them
    // onto the current render target; ReleaseFrameSurfaces drops the surfaces a frame held.
    void UpdateBlobVertices(const gfx::Matrix& worldView);
    void RenderBlobs();
    // The five draws of "BlobLight" onto the frame, over the cover of light_cover.h: every
    // frame pixel the surface can reach is shaded straight from the sums, so the thin
    // reflections along the rim and the pinpoint highlights stay as sharp as at the frame's
    // own resolution.
    void DrawLighting();
    // Rebuilds the cover of "BlobLight" from the blob quads.
    void UpdateLightCover();
    void ReleaseFrameSurfaces();

    // Ready to draw: built and holding its camera.
    bool CanDraw() const { return ready && camera != nullptr; }
    // Where RenderBlobs lights the frame: the rectangles of the light cover, and how many
    // (none when it cannot draw).
    size_t LitRects(const CoverRect** rects) const;

    bool ready = false;
    gfx::Device* device = nullptr;  // not owned
    Camera* camera = nullptr;       // not owned
    int32_t left = 0, top = 0, width = 0, height = 0;
    gfx::Effect* effect = nullptr;
    gfx::VertexBuffer* blobVertexBuffer = nullptr;
    // Blob records, positions, velocities and speedDivisor.
    BlobSimulation simulation;
    // Frame pixels per accumulation pixel in each direction (1: the frame's own size; 0:
    // AccumulationShrinkFor the frame and blobScale), set before InitEffect. TexGBuffer is
    // accumulationWidth x accumulationHeight, the client size divided by it and rounded up.
    int32_t accumulationShrink = 0;
    int32_t accumulationWidth = 0, accumulationHeight = 0;
    float accumulationPixel = 1.0f;  // frame pixels per accumulation pixel, once built
    gfx::Texture* TexGBuffer[4] = {};
    gfx::Texture* TexScratch = nullptr;
    gfx::Texture* TexGaussian = nullptr;
    gfx::Format gaussianFormat = gfx::FMT_R16F;
    gfx::CubeTexture* TexEnvMap = nullptr;
    int32_t Passes = 1;
    int32_t RtUsed = 2;
    // Level-0 surfaces of TexGBuffer per phase and pass: phaseA[pass][target],
    // phaseB[pass][target].
    gfx::Surface* phaseATargets[2][2] = {};
    gfx::Surface* phaseBTargets[2][2] = {};
    gfx::TechniqueHandle blendTechnique = nullptr;
    BlobVertex screenQuad[4] = {};
    // "BlobLight" is drawn over the cover of light_cover.h, rebuilt with the blob quads every
    // frame: square points over the tiles of the rectangles (BuildCoverPoints), dealt out in
    // order to the five draws. Both vectors get their size when the effect is built.
    // For tests: `lightWholeFrame` makes the cover the whole frame; `lightEveryDraw` gives
    // every draw all of the cover (the plain way of five blended draws over each pixel).
    struct CoverDraw {
        size_t first, count;  // points
    };
    std::vector<CoverRect> coverRects;
    size_t coverCount = 0;  // rectangles of coverRects in use
    std::vector<CoverPoint> coverPoints;
    std::vector<uint8_t> coverTiles;                 // BuildCoverPoints' room for the lit tiles
    int32_t coverSquareLimit = kCoverLargestSquare;  // the largest side of its points
    CoverDraw coverDraws[kBlobCount] = {};
    bool lightWholeFrame = false;
    bool lightEveryDraw = false;
    // Each blob's quad in pixels, for the effect ("g_mBlobQuads"): centre x, centre y and
    // half-size of blob b at elements 3b, 3b + 1 and 3b + 2 of the matrix read row by row;
    // element 15 holds the accumulation pixels per frame pixel (1 / accumulationShrink).
    // The lighting pass shades only where the blobs reach.
    gfx::Matrix blobQuads;
    float blobScale = 1.0f;
    int32_t schemeIndex = 0;

    // Held only while a frame is drawn.
    gfx::Surface* savedRenderTargets[2] = {};
    gfx::Surface* savedDepthStencil = nullptr;
    gfx::Surface* frameSurfaces[4] = {};
};
