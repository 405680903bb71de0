/*
 * Copies a GDI+ bitmap into a tightly packed RGBA buffer, holding the bitmap locked only while its
 * rows are copied.
 */
#include "platform/win32/gdiplus_pixels.h"

namespace platform::win32 {

namespace gp = Gdiplus::DllExports;

bool ReadRgbaPixels(Gdiplus::GpBitmap* bitmap, unsigned width, unsigned height,
                    std::vector<uint8_t>& out) {
    out.clear();
    const Gdiplus::GpRect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData data{};
    // The lock asks for 32bppARGB whatever the bitmap's own format, so the loop below handles one
    // layout only.
    if (bitmap == nullptr || gp::GdipBitmapLockBits(bitmap, &rect, Gdiplus::ImageLockModeRead,
                                                    PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    bool ok = true;
    try {
        out.resize(static_cast<size_t>(width) * height * 4);
        for (unsigned y = 0; y < height; ++y) {
            // Rows are found by Stride, which may include padding or be negative for a bottom-up
            // bitmap, hence the signed offset.
            const uint8_t* row =
                static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
            uint8_t* to = out.data() + static_cast<size_t>(y) * width * 4;
            for (unsigned x = 0; x < width; ++x, row += 4, to += 4) {
                // Bytes 10, 20, 30, 255 in memory come out as 30, 20, 10, 255.
                to[0] = row[2];  // memory order of 32bppARGB is blue, green, red, alpha
                to[1] = row[1];
                to[2] = row[0];
                to[3] = row[3];
            }
        }
    } catch (...) {  // no memory for the pixels
        out.clear();
        ok = false;
    }
    gp::GdipBitmapUnlockBits(bitmap, &data);
    return ok;
}

}  // namespace platform::win32
