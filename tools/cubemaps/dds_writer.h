#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One cube map in memory: six square faces in the order +X, -X, +Y, -Y, +Z, -Z,
// each faceSize x faceSize texels, rows from the top, 4 bytes per texel B, G, R, A.
struct CubeImage {
    int faceSize = 0;
    std::vector<std::uint8_t> faces[6];
};

// Writes the cube map as an uncompressed DDS file: 32-bit A8R8G8B8 (bytes B, G, R, A),
// one mip level, all six faces. False when the file cannot be written.
bool WriteDdsCube(const CubeImage& cube, const std::string& path);
