#pragma once

// Builds DDS cube-map images in memory for tests.

#include <cstdint>
#include <cstring>
#include <vector>

namespace gfx_test {

struct DdsSpec {
    uint32_t edge = 2;
    uint32_t mipCount = 0;       // 0: no mip count flag
    uint32_t pixelFlags = 0x41;  // RGB with alpha
    uint32_t fourCC = 0;
    uint32_t bitCount = 32;
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};  // R, G, B, A
    uint32_t caps2 = 0xFE00;  // cube map with all six faces
    uint32_t bytesPerTexel = 4;
};

inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Header only (128 bytes).
inline std::vector<uint8_t> DdsHeader(const DdsSpec& spec) {
    std::vector<uint8_t> out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    const size_t h = 4;
    Put32(out, h + 0, 124);
    Put32(out, h + 4, 0x1007 | (spec.mipCount ? 0x20000 : 0));
    Put32(out, h + 8, spec.edge);
    Put32(out, h + 12, spec.edge);
    Put32(out, h + 24, spec.mipCount);
    Put32(out, h + 72, 32);
    Put32(out, h + 76, spec.pixelFlags);
    Put32(out, h + 80, spec.fourCC);
    Put32(out, h + 84, spec.bitCount);
    for (int i = 0; i < 4; ++i)
        Put32(out, h + 88 + 4 * i, spec.masks[i]);
    Put32(out, h + 104, 0x1008 | (spec.mipCount ? 0x400000 : 0));
    Put32(out, h + 108, spec.caps2);
    return out;
}

// A cube map of 8-bit BGRA texels, each face filled with faceColors[face] (ARGB), levels as in
// `spec` (at least one).
inline std::vector<uint8_t> DdsCube(const DdsSpec& spec, const uint32_t (&faceColors)[6]) {
    std::vector<uint8_t> out = DdsHeader(spec);
    const uint32_t levels = spec.mipCount ? spec.mipCount : 1;
    for (int face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t size = spec.edge >> level ? spec.edge >> level : 1;
            for (uint32_t t = 0; t < size * size; ++t) {
                const size_t at = out.size();
                out.resize(at + 4);
                Put32(out, at, faceColors[face]);
            }
        }
    }
    return out;
}

}  // namespace gfx_test
