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

size_t CoverTileCount(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return static_cast<size_t>((width + kCoverTile - 1) / kCoverTile) *
           static_cast<size_t>((height + kCoverTile - 1) / kCoverTile);
}

int32_t CoverSquareLimit(float maxPointSize) {
    int32_t side = kCoverLargestSquare;
    while (side > 1 && !(static_cast<float>(side) <= maxPointSize)) {
        side /= 2;
    }
    return side;
}

size_t CoverPointCapacity(int32_t width, int32_t height, int32_t largestSide) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // A tile takes one square, or squares of the largest side where that is below a tile. A
    // tile that only the right or only the bottom edge cuts takes at most a tile's side of
    // squares; the corner tile, cut by both, at most a square per pixel.
    const int32_t perSide = kCoverTile / std::clamp(largestSide, 1, kCoverTile);
    const size_t edgeTiles = static_cast<size_t>((width + kCoverTile - 1) / kCoverTile) +
                             static_cast<size_t>((height + kCoverTile - 1) / kCoverTile);
    return CoverTileCount(width, height) * static_cast<size_t>(perSide * perSide) +
           edgeTiles * static_cast<size_t>(kCoverTile) +
           static_cast<size_t>(kCoverTile * kCoverTile);
}

size_t BuildCoverPoints(const CoverRect* rects, size_t count, int32_t width, int32_t height,
                        int32_t largestSide, uint8_t* tiles, CoverPoint* points) {
    const size_t tileCount = CoverTileCount(width, height);
    if (tileCount == 0 || tiles == nullptr || points == nullptr) {
        return 0;
    }
    const int32_t columns = (width + kCoverTile - 1) / kCoverTile;
    const int32_t rows = (height + kCoverTile - 1) / kCoverTile;
    std::fill(tiles, tiles + tileCount, uint8_t{0});
    for (size_t i = 0; i < count; ++i) {
        const CoverRect& rect = rects[i];
        const int32_t x0 = std::max(rect.x0, 0) / kCoverTile;
        const int32_t x1 =
            std::min((std::min(rect.x1, width) + kCoverTile - 1) / kCoverTile, columns);
        const int32_t y0 = std::max(rect.y0, 0) / kCoverTile;
        const int32_t y1 =
            std::min((std::min(rect.y1, height) + kCoverTile - 1) / kCoverTile, rows);
        for (int32_t y = y0; y < y1; ++y) {
            std::fill(tiles + static_cast<size_t>(y) * columns + x0,
                      tiles + static_cast<size_t>(y) * columns + std::max(x0, x1), uint8_t{1});
        }
    }
    // Whether the n x n tiles from (column, row) are all lit and inside the frame.
    const auto whole = [&](int32_t column, int32_t row, int32_t n) {
        if ((column + n) * kCoverTile > width || (row + n) * kCoverTile > height) {
            return false;
        }
        for (int32_t y = row; y < row + n; ++y) {
            for (int32_t x = column; x < column + n; ++x) {
                if (tiles[static_cast<size_t>(y) * columns + x] == 0) {
                    return false;
                }
            }
        }
        return true;
    };
    size_t written = 0;
    const auto square = [&](int32_t x0, int32_t y0, int32_t side) {
        const float half = 0.5f * static_cast<float>(side);
        points[written++] = CoverPoint{static_cast<float>(x0) + half, static_cast<float>(y0) + half,
                                       1.0f, 1.0f, static_cast<float>(side)};
    };
    const auto emit = [&](int32_t column, int32_t row, int32_t n) {
        for (int32_t y = row; y < std::min(row + n, rows); ++y) {
            for (int32_t x = column; x < std::min(column + n, columns); ++x) {
                tiles[static_cast<size_t>(y) * columns + x] = 0;
            }
        }
        const int32_t x0 = column * kCoverTile;
        const int32_t y0 = row * kCoverTile;
        if (n > 1) {
            square(x0, y0, n * kCoverTile);
            return;
        }
        // The part of the tile inside the frame. A point whose centre lies outside the frame
        // is not drawn, so the squares, side by side, are small enough that the last of each
        // row and column has more than half of itself inside.
        const int32_t across = std::min(kCoverTile, width - x0);
        const int32_t down = std::min(kCoverTile, height - y0);
        const auto centresInside = [](int32_t extent, int32_t side) {
            const int32_t rest = extent % side;
            return rest == 0 || 2 * rest > side;
        };
        int32_t side = std::min(kCoverTile, largestSide);
        while (side > 1 && !(centresInside(across, side) && centresInside(down, side))) {
            side /= 2;
        }
        for (int32_t y = y0; y < y0 + down; y += side) {
            for (int32_t x = x0; x < x0 + across; x += side) {
                square(x, y, side);
            }
        }
    };
    // Largest squares first, each on its own grid, so a block is one square or smaller ones.
    constexpr int32_t kLargest = kCoverLargestSquare / kCoverTile;
    const int32_t largest = std::max(std::min(largestSide, kCoverLargestSquare) / kCoverTile, 1);
    for (int32_t row = 0; row < rows; row += kLargest) {
        for (int32_t column = 0; column < columns; column += kLargest) {
            for (int32_t n = largest; n >= 1; n /= 2) {
                for (int32_t y = row; y < std::min(row + kLargest, rows); y += n) {
                    for (int32_t x = column; x < std::min(column + kLargest, columns); x += n) {
                        if (tiles[static_cast<size_t>(y) * columns + x] != 0 &&
                            (n == 1 || whole(x, y, n))) {
                            emit(x, y, n);
                        }
                    }
                }
            }
        }
    }
    return written;
}
