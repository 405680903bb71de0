#pragma once

// One frame of the animation: turn the camera, move the blobs, rebuild their quads, clear,
// draw the picture background, accumulate and light the blobs, draw the logo, present.
// Runs on the render thread; everything it reads was built on the window thread before the
// thread started.

#include <cstdint>

#include "blobs/blobs_effect.h"
#include "blobs/camera.h"
#include "blobs/gfx/gfx.h"

// What a frame reads from the window that owns the scene.
struct FrameContext {
    gfx::Device* device = nullptr;
    Camera* camera = nullptr;
    BlobsEffect* effect = nullptr;
    gfx::Texture* logoTexture = nullptr;
    unsigned logoWidth = 0, logoHeight = 0;  // the logo picture's own size
    gfx::Rect clientRect;                    // left and top are 0
    int32_t showUserPictures = 0;
};

// The whole frame. With `measuring` every stage runs but the frame is presented black.
// Always returns 1.
int RenderFrame(const FrameContext& frame, bool measuring);

// The steps of a frame.
void DrawFrame(const FrameContext& frame, bool measuring);
void DrawLogo(const FrameContext& frame);
