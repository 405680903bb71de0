/*
 * Draws the banner at the client size of a static control and shows it there as a GDI bitmap. Show
 * gets the picture from CreateBannerBitmap, ToDib copies it pixel by pixel into a 24-bit section,
 * and STM_SETIMAGE puts that on the control. The object keeps the handle as long as the control
 * may draw from it, and deletes it on replacement or in the destructor. A failed step returns
 * before the control is touched, so the image already there stays.
 */
#include "config/win32/banner_image.h"

#include <cstdint>

#include "config/banner.h"

namespace config::win32 {

namespace {

// The canvas bitmap as a 24-bit device-independent bitmap, or null.
HBITMAP ToDib(const canvas::Bitmap& picture) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(picture.Width());
    info.bmiHeader.biHeight = -static_cast<LONG>(picture.Height());  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib == nullptr) {
        return nullptr;
    }
    // Rows of such a bitmap are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take
    // 16. Stepping by 15 would skew the picture.
    const size_t rowBytes = (picture.Width() * 3 + 3) & ~size_t{3};
    auto* rows = static_cast<uint8_t*>(bits);
    for (unsigned y = 0; y < picture.Height(); ++y) {
        uint8_t* out = rows + y * rowBytes;
        for (unsigned x = 0; x < picture.Width(); ++x) {
            canvas::Argb colour = 0;
            if (picture.GetPixel(static_cast<int>(x), static_cast<int>(y), &colour) !=
                canvas::Result::Ok) {
                DeleteObject(dib);
                return nullptr;
            }
            *out++ = static_cast<uint8_t>(colour);        // blue
            *out++ = static_cast<uint8_t>(colour >> 8);   // green
            *out++ = static_cast<uint8_t>(colour >> 16);  // red
        }
    }
    return dib;
}

}  // namespace

BannerImage::~BannerImage() {
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
    }
}

void BannerImage::Show(HWND control) {
    RECT area{};
    if (control == nullptr || !GetClientRect(control, &area)) {
        return;
    }
    const canvas::Bitmap picture = CreateBannerBitmap(area.right, area.bottom);
    if (!picture.IsOk()) {
        return;
    }
    HBITMAP drawn = ToDib(picture);
    if (drawn == nullptr) {
        return;
    }
    // The control answers with its earlier bitmap: the template's (the system's to free) or
    // one of ours.
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(drawn));
    // Deleted only now that the control has switched to the new bitmap. On the first call this is
    // null, and the template's bitmap is left alone.
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
    }
    bitmap_ = drawn;
}

}  // namespace config::win32
