/*
 * Checks the header of a DDS cube map and finds where a face and level lie in its data. ParseCube
 * accepts square maps with all six faces in a known texel format and adds up the bytes of one
 * face; CubeImage::Level uses that size to reach a level. No texels are copied: the image points
 * into the caller's buffer, which must outlive it.
 */
#include "gfx/dds.h"

#include <cstring>

namespace gfx::dds {
namespace {

constexpr size_t kHeaderSize = 4 + 124;
constexpr uint32_t kFlagMipMapCount = 0x20000;
constexpr uint32_t kPixelAlpha = 0x1, kPixelFourCC = 0x4, kPixelRgb = 0x40;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2AllFaces = 0xFC00;
constexpr unsigned kMaxEdge = 16384;

// Assembles the value byte by byte, so neither the alignment of p nor the host's byte order
// matters.
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// Skips whole faces, then the larger levels of this face. With edge 4, 4 bytes a texel and 3
// levels, a face takes 64 + 16 + 4 = 84 bytes, so level 2 of face 1 starts at 84 + 64 + 16 = 164.
// The caller keeps both indices in range.
const uint8_t* CubeImage::Level(unsigned face, unsigned level) const {
    size_t offset = face * faceBytes;
    for (unsigned l = 0; l < level; ++l) {
        const size_t size = edge >> l ? edge >> l : 1;
        offset += size * size * bytesPerTexel;
    }
    return texels + offset;
}

bool ParseCube(const void* data, size_t length, CubeImage* image) {
    if (data == nullptr || image == nullptr || length < kHeaderSize) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, "DDS ", 4) != 0) {
        return false;
    }
    const uint8_t* h = bytes + 4;
    if (Read32(h) != 124 || Read32(h + 72) != 32) {
        return false;
    }
    const uint32_t flags = Read32(h + 4);
    const uint32_t height = Read32(h + 8), width = Read32(h + 12);
    const uint32_t mipCount = Read32(h + 24);
    const uint32_t pixelFlags = Read32(h + 76), fourCC = Read32(h + 80);
    const uint32_t bitCount = Read32(h + 84);
    const uint32_t rMask = Read32(h + 88), gMask = Read32(h + 92), bMask = Read32(h + 96),
                   aMask = Read32(h + 100);
    const uint32_t caps2 = Read32(h + 108);

    if ((caps2 & kCaps2CubeMap) == 0 || (caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
        return false;
    }
    if (width == 0 || width != height || width > kMaxEdge) {
        return false;
    }

    CubeImage result;
    result.edge = width;
    if (pixelFlags & kPixelFourCC) {
        if (fourCC == 113) {
            result.format = FMT_A16B16G16R16F;
            result.bytesPerTexel = 8;
        } else if (fourCC == 116) {
            result.format = FMT_A32B32G32R32F;
            result.bytesPerTexel = 16;
        } else {
            return false;
        }
    } else if ((pixelFlags & kPixelRgb) && bitCount == 32) {
        const bool alpha = (pixelFlags & kPixelAlpha) && aMask == 0xFF000000u;
        result.bytesPerTexel = 4;
        result.opaque = !alpha;
        if (rMask == 0x00FF0000u && gMask == 0x0000FF00u && bMask == 0x000000FFu) {
            result.format = alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
        } else if (rMask == 0x000000FFu && gMask == 0x0000FF00u && bMask == 0x00FF0000u) {
            result.format = FMT_A8B8G8R8;
            result.rgbaOrder = true;
        } else {
            return false;
        }
    } else {
        return false;
    }

    // The length of a full chain down to 1 x 1: an edge of 4 gives 3 levels (4, 2, 1).
    unsigned chain = 1;
    while ((width >> chain) > 0) {
        ++chain;
    }
    result.levels = (flags & kFlagMipMapCount) && mipCount > 0 ? mipCount : 1;
    if (result.levels > chain) {
        return false;
    }
    size_t faceBytes = 0;
    for (unsigned level = 0; level < result.levels; ++level) {
        const size_t size = width >> level ? width >> level : 1;
        faceBytes += size * size * result.bytesPerTexel;
    }
    // Dividing the data length by the six faces avoids multiplying faceBytes; bytes left over at
    // the end are accepted.
    if ((length - kHeaderSize) / 6 < faceBytes) {
        return false;
    }
    result.faceBytes = faceBytes;
    result.texels = bytes + kHeaderSize;
    *image = result;
    return true;
}

}  // namespace gfx::dds
