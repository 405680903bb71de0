/*
 * Computes picture positions in window pixels, with y growing downwards, from the window and
 * picture sizes alone.
 */
#include "hwcheck/error_screen_layout.h"

bool UsesFullErrorLayout(float windowWidth, float windowHeight) {
    return windowWidth >= 640.0f && windowHeight >= 480.0f;
}

LayoutRect ErrorPictureRect(float windowWidth, float windowHeight, float pictureWidth,
                            float pictureHeight) {
    // An 800 pixel wide picture in a 640 pixel window starts at x = -80, cutting both sides
    // equally.
    return {(windowWidth - pictureWidth) * 0.5f, (windowHeight - pictureHeight) * 0.5f,
            pictureWidth, pictureHeight};
}

LayoutRect FullLogoRect(float windowHeight, float logoWidth, float logoHeight) {
    return {0.0f, windowHeight - logoHeight, logoWidth, logoHeight};
}

LayoutRect SmallLogoRect(float windowWidth, float windowHeight, float logoWidth, float logoHeight) {
    // A 288 x 144 logo in a 320 x 240 window lands at (87, 75) with size 160 x 80.
    return {windowWidth * 0.5f - logoWidth / 3.2f + 17.0f, windowHeight * 0.5f - logoHeight / 3.2f,
            logoWidth / 1.8f, logoHeight / 1.8f};
}
