#pragma once

// The banner on top of the configuration dialog, drawn when the dialog opens for the pixel
// size its control has at the dialog's DPI, so that it fills the control sharply at every
// scale (the template's bitmap 105 is the 96-dot-per-inch size only).

#include <windows.h>

namespace config::win32 {

class BannerImage {
  public:
    BannerImage() = default;
    ~BannerImage();
    BannerImage(const BannerImage&) = delete;
    BannerImage& operator=(const BannerImage&) = delete;

    // Draws the banner for the client size of the static control `control` and shows it
    // there. The template's bitmap stays when drawing fails.
    void Show(HWND control);

  private:
    HBITMAP bitmap_ = nullptr;  // ours: the control does not delete a bitmap it is given
};

}  // namespace config::win32
