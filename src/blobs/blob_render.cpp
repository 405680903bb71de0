// The per-frame work of BlobsEffect: the blob quads, the accumulation of the blobs into the
// floating-point targets and the lighting pass onto the frame.

#include "blobs/blobs_effect.h"

#include <algorithm>
#include <cmath>

namespace {

// Corner offsets (signs of ex, ey) and footprint corners of the two triangles of a blob quad.
struct QuadCorner {
    float sx, sy, u, v;
};
constexpr QuadCorner kQuadCorners[6] = {
    {-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {-1, 1, 0, 1}, {1, -1, 1, 0}, {1, 1, 1, 1},
};

constexpr int kLightDraws = 5;
// Points per draw call at most: what the device's buffer for vertices from memory takes.
constexpr size_t kPointsPerCall = 8192;
static_assert(kLightDraws == kBlobCount, "one lighting draw per blob");

gfx::Vector4 Project(const gfx::Vector4& v, const gfx::Matrix& projection) {
    gfx::Vector4 out;
    gfx::Vec4Transform(&out, &v, &projection);
    out.x /= out.w;
    out.y /= out.w;
    out.z /= out.w;
    out.w = 1.0f;
    return out;
}

}  // namespace

void BuildBlobVertices(const BlobRecord (&records)[kBlobCount], const gfx::Matrix& worldView,
                       const gfx::Matrix& projection, int width, int height, float blobScale,
                       BlobVertex* vertices) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    BlobVertex* vertex = vertices;
    for (const BlobRecord& record : records) {
        // The blob's centre in view space; radius and colour stay as they are.
        const gfx::Vector3 centre{record.x, record.y, record.z};
        gfx::Vector4 c;
        gfx::Vec3Transform(&c, &centre, &worldView);
        // Projected half-size of the blob's sphere and its projected centre.
        const gfx::Vector4 a = Project({record.radius, record.radius, c.z, 1.0f}, projection);
        const gfx::Vector4 p = Project({c.x, c.y, c.z, 1.0f}, projection);
        const float ex = blobScale * a.x;
        const float ey = blobScale * a.y;
        // Projected -0.5..0.5 spans the client area, y growing downwards. The pixel at x lies
        // at x / W in the accumulation's textures (pixel centres at half-way coordinates).
        for (const QuadCorner& corner : kQuadCorners) {
            const float x = w * (p.x + corner.sx * ex) + w * 0.5f;
            const float y = h * (p.y + corner.sy * ey) + h * 0.5f;
            *vertex++ =
                BlobVertex{x,     y,     p.z,           1.0f,       corner.u,     corner.v,
                           x / w, y / h, record.radius, record.red, record.green, record.blue};
        }
    }
}

void BlobsEffect::UpdateBlobVertices(const gfx::Matrix& worldView) {
    void* data = nullptr;
    if (!blobVertexBuffer->Lock(0, 0, &data, gfx::LOCK_DISCARD)) {
        return;
    }
    // The projection the frame gave the device.
    gfx::Matrix projection;
    device->GetTransform(gfx::TS_PROJECTION, &projection);
    auto* vertices = static_cast<BlobVertex*>(data);
    BuildBlobVertices(simulation.records, worldView, projection, width, height, blobScale,
                      vertices);
    float* quads = &blobQuads.m[0][0];
    for (int b = 0; b < kBlobCount; ++b) {
        // Corners 0 and 5 are opposite corners of the square quad.
        const BlobVertex& first = vertices[6 * b];
        const BlobVertex& last = vertices[6 * b + 5];
        quads[3 * b] = (first.x + last.x) * 0.5f;
        quads[3 * b + 1] = (first.y + last.y) * 0.5f;
        quads[3 * b + 2] =
            std::max(std::fabs(last.x - first.x), std::fabs(last.y - first.y)) * 0.5f;
    }
    blobVertexBuffer->Unlock();
    UpdateLightCover();
}

void BlobsEffect::UpdateLightCover() {
    size_t count = 0;
    if (lightWholeFrame && !coverRects.empty()) {
        coverRects[0] = CoverRect{0, 0, width, height};
        count = 1;
    } else {
        BlobQuadOnScreen quads[kBlobCount];
        const float* values = &blobQuads.m[0][0];
        for (int b = 0; b < kBlobCount; ++b) {
            quads[b] = BlobQuadOnScreen{values[3 * b], values[3 * b + 1], values[3 * b + 2]};
        }
        count = BuildLightCover(quads, kBlobCount, width, height, accumulationPixel,
                                coverRects.data(), coverRects.size());
    }
    coverCount = count;
    // Square points rather than two triangles per rectangle, which would shade every 4 x 4
    // block along their shared diagonal twice; the larger the squares, the fewer blocks along
    // their edges the rasterizer has to test. No pixel is drawn twice.
    const size_t points =
        coverTiles.empty()
            ? 0
            : BuildCoverPoints(coverRects.data(), count, width, height, coverSquareLimit,
                               coverTiles.data(), coverPoints.data());
    // The points dealt out in order to the five draws (or all of them to each).
    for (int d = 0; d < kLightDraws; ++d) {
        const size_t first = points * static_cast<size_t>(d) / kLightDraws;
        const size_t end = points * static_cast<size_t>(d + 1) / kLightDraws;
        coverDraws[d] = lightEveryDraw ? CoverDraw{0, points} : CoverDraw{first, end - first};
    }
}

size_t BlobsEffect::LitRects(const CoverRect** rects) const {
    *rects = coverRects.data();
    return CanDraw() ? coverCount : 0;
}

void BlobsEffect::RenderBlobs() {
    if (!CanDraw()) {
        return;
    }

    // The blob stage draws into the floating-point targets without a depth buffer.
    device->GetRenderTarget(0, &savedRenderTargets[0]);
    device->GetDepthStencilSurface(&savedDepthStencil);
    device->SetRenderState(gfx::RS_ZENABLE, false);
    device->SetDepthStencilSurface(nullptr);

    gfx::Surface* scratch = nullptr;
    if (TexScratch->GetSurfaceLevel(0, &scratch)) {
        device->SetRenderTarget(0, scratch);
        device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
        scratch->Release();
    }
    for (int i = 0; i < 2; ++i) {
        if (TexGBuffer[i]->GetSurfaceLevel(0, &frameSurfaces[i])) {
            device->SetRenderTarget(0, frameSurfaces[i]);
            device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
        }
    }
    TexGBuffer[2]->GetSurfaceLevel(0, &frameSurfaces[2]);
    TexGBuffer[3]->GetSurfaceLevel(0, &frameSurfaces[3]);

    device->SetStreamSource(0, blobVertexBuffer, 0, sizeof(BlobVertex));
    device->SetFVF(kBlobFvf);
    effect->SetTechnique(blendTechnique);

    struct Phase {
        gfx::BaseTexture* source;
        gfx::BaseTexture* normal;
        gfx::BaseTexture* color;
        gfx::Surface* (*targets)[2];
    };
    // Phase A brings the working copies up to date inside the blob's quad (its source, the
    // scratch texture, is all zero); phase B writes the accumulation plus this blob's
    // footprint back into TexGBuffer 0 and 1. No draw reads the texture it writes.
    const Phase phases[2] = {
        {TexScratch, TexGBuffer[0], TexGBuffer[1], phaseATargets},
        {TexGaussian, TexGBuffer[2], TexGBuffer[3], phaseBTargets},
    };
    for (unsigned b = 0; b < kBlobCount; ++b) {
        for (const Phase& phase : phases) {
            effect->SetTexture("g_tSourceBlob", phase.source);
            effect->SetTexture("g_tNormalBuffer", phase.normal);
            effect->SetTexture("g_tColorBuffer", phase.color);
            unsigned passes = 0;
            if (!effect->Begin(&passes, 0)) {
                continue;
            }
            for (unsigned p = 0; p < passes && p < 2; ++p) {
                for (int t = 0; t < RtUsed; ++t) {
                    device->SetRenderTarget(t, phase.targets[p][t]);
                }
                effect->BeginPass(p);
                device->DrawPrimitive(gfx::PT_TRIANGLELIST, 6 * b, 2);
                effect->EndPass();
            }
            effect->End();
        }
    }

    device->SetDepthStencilSurface(savedDepthStencil);
    for (int t = 0; t < RtUsed; ++t) {
        device->SetRenderTarget(t, savedRenderTargets[t]);
    }

    device->SetRenderState(gfx::RS_ALPHABLENDENABLE, true);
    device->SetRenderState(gfx::RS_SRCBLEND, gfx::BLEND_SRCALPHA);
    device->SetRenderState(gfx::RS_DESTBLEND, gfx::BLEND_INVSRCALPHA);
    DrawLighting();
}

void BlobsEffect::DrawLighting() {
    effect->SetTechnique("BlobLight");
    unsigned passes = 0;
    effect->Begin(&passes, 0);
    for (unsigned p = 0; p < passes; ++p) {
        effect->BeginPass(p);
        for (int i = 0; i < kLightDraws; ++i) {
            effect->SetTexture("g_tSourceBlob", TexGBuffer[0]);
            effect->SetTexture("g_tColorBuffer", TexGBuffer[1]);
            effect->SetTexture("g_tEnvMap", TexEnvMap);
            effect->CommitChanges();
            device->SetFVF(kCoverPointFvf);
            const CoverDraw& draw = coverDraws[i];
            for (size_t first = 0; first < draw.count; first += kPointsPerCall) {
                const size_t count = std::min(kPointsPerCall, draw.count - first);
                device->DrawPrimitiveUP(gfx::PT_POINTLIST, static_cast<unsigned>(count),
                                        &coverPoints[draw.first + first], sizeof(CoverPoint));
            }
        }
        effect->EndPass();
    }
    effect->End();
}

void BlobsEffect::ReleaseFrameSurfaces() {
    if (!ready) {
        return;
    }
    for (int t = 0; t < RtUsed && t < 2; ++t) {
        gfx::SafeRelease(savedRenderTargets[t]);
    }
    gfx::SafeRelease(savedDepthStencil);
    for (gfx::Surface*& surface : frameSurfaces) {
        gfx::SafeRelease(surface);
    }
}
