// bannerart FILE: writes the banner (421 x 37 pixels) to FILE as a 24-bit Windows bitmap.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "config/banner.h"

namespace {

// Appends the lowest `bytes` bytes of the value, lowest first: 421 (0x01A5) in four bytes becomes
// A5 01 00 00.
void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A bottom-up BMP with a BITMAPINFOHEADER, rows padded to four bytes; empty when a pixel
// cannot be read.
std::vector<uint8_t> EncodeBitmap(const canvas::Bitmap& bitmap) {
    const uint32_t width = bitmap.Width();
    const uint32_t height = bitmap.Height();
    // Rounds up to a multiple of four. For a width of 421: 1263 + 3 = 1266, and clearing the low
    // two bits gives 1264, so each row ends in one padding byte.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // File size: both headers (54 bytes) and the pixels. At 421 x 37 that is 54 + 1264 * 37 =
    // 46822.
    PutLittleEndian(out, 14 + 40 + imageBytes, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 14 + 40, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, width, 4);
    PutLittleEndian(out, height, 4);
    PutLittleEndian(out, 1, 2);   // planes
    PutLittleEndian(out, 24, 2);  // bits per pixel
    PutLittleEndian(out, 0, 4);   // no compression
    PutLittleEndian(out, imageBytes, 4);
    PutLittleEndian(out, 2835, 4);  // 72 dots per inch
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    // The test comes before the decrement, so the body sees height - 1 down to 0; a plain >= 0
    // test would never end on an unsigned counter.
    for (uint32_t row = height; row-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            canvas::Argb colour = 0;
            if (bitmap.GetPixel(static_cast<int>(x), static_cast<int>(row), &colour) !=
                canvas::Result::Ok) {
                return {};
            }
            // The mask drops alpha, and the low byte of the colour goes out first.
            PutLittleEndian(out, colour & 0xFFFFFF, 3);  // blue, green, red
        }
        for (uint32_t pad = width * 3; pad < rowBytes; ++pad) {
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
    const canvas::Bitmap banner = config::CreateBannerBitmap();
    // A successful encoding holds at least its 54 header bytes, so an empty vector can stand for
    // both kinds of failure.
    const std::vector<uint8_t> bytes =
        banner.IsOk() ? EncodeBitmap(banner) : std::vector<uint8_t>();
    if (bytes.empty()) {
        std::fprintf(stderr, "bannerart: the banner could not be drawn\n");
        return 1;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    const bool written =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The null test must come first because fclose needs a real file. It runs even after a short
    // write, and its own result counts since buffered bytes may fail only when flushed.
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "bannerart: cannot write %s\n", argv[1]);
        // Leaves no truncated bitmap behind that could pass for a good one.
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
