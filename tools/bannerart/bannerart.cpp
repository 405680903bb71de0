// bannerart FILE: writes the banner (421 x 37 pixels) to FILE as a 24-bit Windows bitmap.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "config/gtk/banner.h"

namespace {

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A bottom-up BMP with a BITMAPINFOHEADER, rows padded to four bytes.
std::vector<uint8_t> EncodeBitmap(cairo_surface_t* surface) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, 14 + 40 + imageBytes, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 14 + 40, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, static_cast<uint32_t>(width), 4);
    PutLittleEndian(out, static_cast<uint32_t>(height), 4);
    PutLittleEndian(out, 1, 2);   // planes
    PutLittleEndian(out, 24, 2);  // bits per pixel
    PutLittleEndian(out, 0, 4);   // no compression
    PutLittleEndian(out, imageBytes, 4);
    PutLittleEndian(out, 2835, 4);  // 72 dots per inch
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + y * stride);
        for (int x = 0; x < width; ++x) {
            PutLittleEndian(out, row[x] & 0xFFFFFF, 3);  // blue, green, red
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < rowBytes; ++pad) {
            out.push_back(0);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bannerart FILE.bmp\n");
        return 2;
    }
    cairo_surface_t* surface = config::CreateBannerSurface();
    const bool drawn = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    const std::vector<uint8_t> bytes = drawn ? EncodeBitmap(surface) : std::vector<uint8_t>();
    cairo_surface_destroy(surface);
    std::FILE* file = drawn ? std::fopen(argv[1], "wb") : nullptr;
    const bool written =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0) {
        std::remove(argv[1]);
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "bannerart: cannot write %s\n", argv[1]);
        if (file != nullptr) {
            std::remove(argv[1]);
        }
        return 1;
    }
    return 0;
}
