#pragma once

// Reading DDS cube-map images: the header checks and where each face and level lies.

#include <cstddef>
#include <cstdint>

#include "gfx/types.h"

namespace gfx::dds {

struct CubeImage {
    unsigned edge = 0;    // width and height of level 0
    unsigned levels = 0;  // mip levels per face
    Format format = FMT_UNKNOWN;
    bool opaque = false;     // 8-bit texels without alpha: alpha reads 1
    bool rgbaOrder = false;  // 8-bit texels stored R, G, B, (A)
    unsigned bytesPerTexel = 0;
    const uint8_t* texels = nullptr;  // face-major: +X, -X, +Y, -Y, +Z, -Z, each with its levels
    size_t faceBytes = 0;

    // Start of `level` of `face` inside `texels`.
    const uint8_t* Level(unsigned face, unsigned level) const;
};

// False for anything but a complete cube map in a supported texel format whose data is all
// inside `length` bytes.
bool ParseCube(const void* data, size_t length, CubeImage* image);

}  // namespace gfx::dds
