#pragma once

// The display window: the one object that ties the animation to a window. It makes the
// graphics device on the window, loads the logo, owns the camera, the blob effect and the
// settings, and releases the device's objects in a fixed order.
//
// Threads: Create, Init, InitScene and Release run on the window's thread while no render
// thread runs. The device's context is current on one thread at a time: InitScene gives it
// up at its end (ReleaseCurrent), so the render thread started next takes it over on its
// first drawing call, and gives it up again when it ends; Release after the join takes it
// back on the window thread.

#include <cstdint>

#include "blobs/blobs_effect.h"
#include "blobs/camera.h"
#include "blobs/fps_overlay.h"
#include "blobs/frame_damage.h"
#include "blobs/scene_view.h"
#include "gfx/gfx.h"
#include "platform/native_window.h"
#include "resources/zip_reader.h"
#include "settings/settings_store.h"

class Window {
  public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The process-wide window, made with the process and never destroyed before it ends.
    static Window& Instance();

    // Builds the Direct3D object, the device and the font for `window` (a native window), after
    // releasing whatever an earlier call built, and writes the log entries of each step that
    // succeeds. False at the first failing step; what was made before it stays until Release.
    bool Create(platform::NativeWindow window);

    // Loads the logo texture from "Resource/logo.png" of the resource archive (the
    // process-wide reader, or `reader`).
    bool Init();
    bool Init(WorkSpace::ZipReader& reader);

    // Init, SetupCamera with the client size, then InitEffect; false at the first that fails,
    // otherwise InitEffect's result. With `showFps` set it also makes the frame-rate overlay,
    // whose failure only leaves it out. Hands the device's context over at the end (see above).
    bool InitScene();

    // Releases, each only if present: the blob effect's objects, the frame-rate overlay, the
    // logo texture, the font, the device and the Direct3D object. The window, client rectangle and
    // logo information stay.
    void Release();

    // Gives the device's context up on the calling thread, so another thread can draw.
    void ReleaseCurrent();

    // What the per-frame code reads from the window.
    SceneView GetSceneView();

    platform::NativeWindow window = 0;
    gfx::Rect clientRect;
    Camera camera;
    gfx::Direct3D* direct3D = nullptr;
    gfx::Device* device = nullptr;
    gfx::Font* font = nullptr;
    gfx::Texture* logoTexture = nullptr;
    gfx::ImageInfo logoInfo;
    int32_t ShowUserPictures = 0;
    BlobsEffect blobsEffect;
    SettingsStore settings;
    bool showFps = false;  // set before InitScene: draw the frame rate (--fps)
    FpsOverlay fpsOverlay;
    // What the device's frames change, where its back buffer keeps the last one.
    FrameDamage frameDamage;
};
