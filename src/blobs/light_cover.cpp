#include "blobs/light_cover.h"

#include <algorithm>
#include <cmath>

namespace {

// The effect's constants (archive/Resource/Effect.fx): the summed weight at the edge, the
// footprint's support in units of the quad's half-size, and the bound on how much one
// footprint changes per frame pixel times the half-size.
constexpr float kThreshold = 0.1353353f;
constexpr float kSupport = 0.8f;
constexpr float kSlopeBound = 4.3f;

// The footprint texture filters samples of exp(-8 r^2) on a grid of 1/32 of the half-size:
// on the footprint's convex flank linear filtering lies above the function by at most
// (1/32)^2 / 8 * 7.1 per direction, about 0.002 in all; the half floats of the footprint and
// the sums round by less than 0.1%.
constexpr float kFilterFactor = 1.002f;
constexpr float kFilterExcess = 0.002f;
// The lighting filters the sums bilinearly between accumulation texels s frame pixels apart,
// which lies above the footprint by at most s^2 / 8 times its second derivatives in x and y:
// at most 16 / halfSize^2 each for the gaussian, twice that with the fade at the rim.
constexpr float kCurvature = 2.0f * 32.0f / 8.0f;

bool Usable(const BlobQuadOnScreen& quad) {
    return std::isfinite(quad.x) && std::isfinite(quad.y) && std::isfinite(quad.halfSize) &&
           quad.halfSize > 0.0f;
}

// Squared distance from (x, y) to the rectangle [x0, x1] x [y0, y1] (0 inside).
float SquaredDistanceToRect(float x, float y, float x0, float y0, float x1, float y1) {
    const float dx = std::max({x0 - x, 0.0f, x - x1});
    const float dy = std::max({y0 - y, 0.0f, y - y1});
    return dx * dx + dy * dy;
}

// How far from its centre a quad's footprint, as the lighting filters it, holds any weight.
float Reach(const BlobQuadOnScreen& quad, float texel) {
    return kSupport * quad.halfSize + texel;
}

// Columns of tiles first..last.
struct Span {
    int32_t first, last;
};

}  // namespace

float FootprintBound(float distance, float halfSize, float accumulationPixel) {
    if (!(halfSize > 0.0f)) {
        return 0.0f;
    }
    // Texels up to one accumulation pixel away from the support still hold some weight.
    const float r = distance / halfSize;
    const float texel = accumulationPixel / halfSize;
    if (!(r < kSupport + texel)) {
        return 0.0f;
    }
    return kFilterFactor * std::exp(-8.0f * r * r) + kFilterExcess + kCurvature * texel * texel;
}

namespace {

// Whether some pixel centre in [x0, x1] x [y0, y1] can show coverage: the summed footprints
// come above the threshold less half a pixel's change of the sum (the edge is never smoothed
// over more than the threshold).
bool TileCanShow(const BlobQuadOnScreen* quads, int quadCount, float x0, float y0, float x1,
                 float y1, float texel) {
    float distances[kMaxCoverQuads];
    float slope = 0.0f;
    for (int q = 0; q < quadCount; ++q) {
        const BlobQuadOnScreen& quad = quads[q];
        distances[q] = -1.0f;
        if (!Usable(quad)) {
            continue;
        }
        const float squared = SquaredDistanceToRect(quad.x, quad.y, x0, y0, x1, y1);
        const float reach = Reach(quad, texel);
        if (squared < reach * reach) {
            distances[q] = std::sqrt(squared);
            slope += kSlopeBound / quad.halfSize;
        }
    }
    const float least = kThreshold - 0.5f * std::min(slope, kThreshold);
    float sum = 0.0f;
    for (int q = 0; q < quadCount; ++q) {
        if (distances[q] >= 0.0f) {
            sum += FootprintBound(distances[q], quads[q].halfSize, texel);
            if (sum >= least) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

size_t LightCoverCapacity(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const size_t columns = static_cast<size_t>((width + kCoverTile - 1) / kCoverTile);
    const size_t rows = static_cast<size_t>((height + kCoverTile - 1) / kCoverTile);
    // Runs in a row are separated by at least one tile.
    return rows * ((columns + 1) / 2);
}

size_t BuildLightCover(const BlobQuadOnScreen* quads, int quadCount, int32_t width, int32_t height,
                       float accumulationPixel, CoverRect* rects, size_t capacity) {
    if (width <= 0 || height <= 0 || quads == nullptr || rects == nullptr) {
        return 0;
    }
    quadCount = std::clamp(quadCount, 0, kMaxCoverQuads);
    const float texel = std::max(accumulationPixel, 1.0f);
    const int32_t columns = (width + kCoverTile - 1) / kCoverTile;
    size_t count = 0;
    for (int32_t y0 = 0; y0 < height; y0 += kCoverTile) {
        const int32_t y1 = std::min(y0 + kCoverTile, height);
        // Pixel centres of the row.
        const float top = static_cast<float>(y0) + 0.5f;
        const float bottom = static_cast<float>(y1) - 0.5f;
        // The columns of tiles that each footprint reaches in this row, merged where they
        // meet: tiles outside them get no weight.
        Span spans[kMaxCoverQuads];
        int spanCount = 0;
        for (int q = 0; q < quadCount; ++q) {
            const BlobQuadOnScreen& quad = quads[q];
            const float reach = Reach(quad, texel);
            if (!Usable(quad) || SquaredDistanceToRect(quad.x, quad.y, quad.x, top, quad.x,
                                                       bottom) >= reach * reach) {
                continue;
            }
            // Clamped to the frame's columns before the conversion (quads may lie far off).
            const float lastColumn = static_cast<float>(columns - 1);
            const float left =
                std::clamp(std::floor((quad.x - reach) / kCoverTile), 0.0f, lastColumn + 1.0f);
            const float right =
                std::clamp(std::floor((quad.x + reach) / kCoverTile), -1.0f, lastColumn);
            if (left <= right) {
                spans[spanCount++] = Span{static_cast<int32_t>(left), static_cast<int32_t>(right)};
            }
        }
        // In order of their first column (a handful: insertion).
        for (int i = 1; i < spanCount; ++i) {
            for (int k = i; k > 0 && spans[k].first < spans[k - 1].first; --k) {
                std::swap(spans[k], spans[k - 1]);
            }
        }
        for (int i = 0; i < spanCount; ++i) {
            Span span = spans[i];
            while (i + 1 < spanCount && spans[i + 1].first <= span.last + 1) {
                span.last = std::max(span.last, spans[++i].last);
            }
            // Runs of lit tiles in the span, each one rectangle.
            int32_t runStart = -1;
            for (int32_t column = span.first; column <= span.last + 1; ++column) {
                bool lit = false;
                if (column <= span.last) {
                    const int32_t x0 = column * kCoverTile;
                    const int32_t x1 = std::min(x0 + kCoverTile, width);
                    lit = TileCanShow(quads, quadCount, static_cast<float>(x0) + 0.5f, top,
                                      static_cast<float>(x1) - 0.5f, bottom, texel);
                }
                if (lit && runStart < 0) {
                    runStart = column;
                } else if (!lit && runStart >= 0) {
                    if (count == capacity) {
                        return count;
                    }
                    rects[count++] = CoverRect{runStart * kCoverTile, y0,
                                               std::min(column * kCoverTile, width), y1};
                    runStart = -1;
                }
            }
        }
    }
    return count;
}
