#pragma once

// The part of the frame the lighting can change, as rows of tiles. A frame pixel shows some
// of the surface only where the summed weight of the blobs' footprints comes within half a
// pixel's change of the edge's threshold; elsewhere the lighting leaves the frame as it is.
// The tiles are chosen from an upper bound of the summed weight over each tile, so they hug
// the surface, also where blobs flow together, and the lighting shades few pixels outside it.

#include <cstddef>
#include <cstdint>

// A blob's quad on the frame: centre and half-size in frame pixels.
struct BlobQuadOnScreen {
    float x, y, halfSize;
};

// Frame pixels [x0, x1) x [y0, y1).
struct CoverRect {
    int32_t x0, y0, x1, y1;
};

inline constexpr int32_t kCoverTile = 16;
// BuildLightCover looks at this many quads at most.
inline constexpr int kMaxCoverQuads = 8;

// The most rectangles BuildLightCover writes for a frame of `width` x `height` pixels.
size_t LightCoverCapacity(int32_t width, int32_t height);

// Writes into `rects` (room for `capacity`) the runs of tiles, row by row, over which the
// lighting can change the frame, and returns how many it wrote. `accumulationPixel` is the
// frame pixels per accumulation pixel: the lighting filters the sums from texels that far
// away. Quads that are not finite add nothing.
size_t BuildLightCover(const BlobQuadOnScreen* quads, int quadCount, int32_t width, int32_t height,
                       float accumulationPixel, CoverRect* rects, size_t capacity);

// One square of the cover, laid out as the lighting's point vertex: its centre in frame
// pixels (z and rhw 1) and its side.
struct CoverPoint {
    float x, y, z, rhw;
    float side;
};
static_assert(sizeof(CoverPoint) == 20);

// The largest square of the cover's points: 8 x 8 tiles.
inline constexpr int32_t kCoverLargestSquare = 8 * kCoverTile;

// The largest side, a power of two up to kCoverLargestSquare, of points no larger than
// `maxPointSize` pixels (1 at least).
int32_t CoverSquareLimit(float maxPointSize);

// How many tiles of kCoverTile a frame of `width` x `height` pixels has: BuildCoverPoints'
// room for the lit tiles.
size_t CoverTileCount(int32_t width, int32_t height);
// The most points BuildCoverPoints writes for such a frame with squares up to `largestSide`.
size_t CoverPointCapacity(int32_t width, int32_t height, int32_t largestSide);

// Writes the tiles of `rects` (as BuildLightCover makes them) as square points, and returns
// how many it wrote: the largest squares first where every tile of an aligned 2 x 2, 4 x 4 or
// 8 x 8 block is lit and the block lies inside the frame, none larger than `largestSide` (a
// value of CoverSquareLimit: below a tile, tiles are split into such squares). Every pixel of a lit
// tile inside the frame is covered exactly once. A point whose centre lies outside the frame is not
// drawn, so a tile cut by the frame's right or bottom edge takes smaller squares, side by side,
// each with its centre inside. `tiles` is room for CoverTileCount bytes; `points` for
// CoverPointCapacity points.
size_t BuildCoverPoints(const CoverRect* rects, size_t count, int32_t width, int32_t height,
                        int32_t largestSide, uint8_t* tiles, CoverPoint* points);

// An upper bound of what one blob's footprint, as the lighting filters it from the
// accumulation (`accumulationPixel` frame pixels per texel), adds at `distance` frame pixels
// from the centre of its quad of half-size `halfSize` (0 beyond the footprint's support).
float FootprintBound(float distance, float halfSize, float accumulationPixel);
