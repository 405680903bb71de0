#pragma once

// What the per-frame code reads from the display window, handed over as one small value so
// that the blob code never includes the window's header. The window fills it
// (Window::GetSceneView) from its own members; the pointers stay valid while the window's
// device lives.

#include "gfx/device.h"
#include "gfx/texture.h"
#include "gfx/types.h"

class Camera;
class BlobsEffect;
class FpsOverlay;
class FrameDamage;

struct SceneView {
    gfx::Device* device = nullptr;
    Camera* camera = nullptr;
    BlobsEffect* effect = nullptr;
    gfx::Texture* logoTexture = nullptr;
    gfx::ImageInfo logoInfo;  // the logo picture's own width and height
    gfx::Rect clientRect;     // left and top are 0
    int showUserPictures = 0;
    FpsOverlay* fps = nullptr;  // the frame rate in a corner; null when not asked for
    // The device's back buffer keeps the last frame: frames clear and present only what can
    // change. Null: every frame is cleared and presented whole.
    FrameDamage* damage = nullptr;
};
