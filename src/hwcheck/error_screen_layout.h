#pragma once

// Where the error screen puts its pictures in a window of W x H pixels.

struct LayoutRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// True when the window is large enough for the error picture and the full-size logo
// (at least 640 x 480); smaller windows (the preview of the display settings) show only a
// reduced logo.
bool UsesFullErrorLayout(float windowWidth, float windowHeight);

// The error picture centred in the window; it may start off screen when it is the larger.
LayoutRect ErrorPictureRect(float windowWidth, float windowHeight, float pictureWidth,
                            float pictureHeight);

// The logo at its own size in the lower-left corner.
LayoutRect FullLogoRect(float windowHeight, float logoWidth, float logoHeight);

// The reduced logo of small windows, a little right of the centre.
LayoutRect SmallLogoRect(float windowWidth, float windowHeight, float logoWidth, float logoHeight);
