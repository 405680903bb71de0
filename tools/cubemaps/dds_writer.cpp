#include "dds_writer.h"

#include <cstdio>

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

}  // namespace

bool WriteDdsCube(const CubeImage& cube, const std::string& path) {
    const std::uint32_t size = static_cast<std::uint32_t>(cube.faceSize);
    std::vector<std::uint8_t> out;
    Put32(out, 0x20534444u);  // "DDS "
    Put32(out, 124);          // header size
    // CAPS | HEIGHT | WIDTH | PITCH | PIXELFORMAT | MIPMAPCOUNT
    Put32(out, 0x1u | 0x2u | 0x4u | 0x8u | 0x1000u | 0x20000u);
    Put32(out, size);      // height
    Put32(out, size);      // width
    Put32(out, size * 4);  // pitch
    Put32(out, 0);         // depth
    Put32(out, 1);         // mip levels
    for (int i = 0; i < 11; ++i) {
        Put32(out, 0);  // reserved
    }
    // Pixel format: RGB with alpha, 32 bits, A8R8G8B8 masks.
    Put32(out, 32);
    Put32(out, 0x40u | 0x1u);
    Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x00ff0000u);
    Put32(out, 0x0000ff00u);
    Put32(out, 0x000000ffu);
    Put32(out, 0xff000000u);
    Put32(out, 0x1000u | 0x8u);    // TEXTURE | COMPLEX
    Put32(out, 0x200u | 0xFC00u);  // CUBEMAP and all six faces
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);  // reserved
    for (const auto& face : cube.faces) {
        if (face.size() != static_cast<std::size_t>(size) * size * 4) {
            return false;
        }
        out.insert(out.end(), face.begin(), face.end());
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}
