#pragma once

// A headless device with a built blob effect, as the window would set it up, for tests that
// draw frames and read the pixels back.

#include <cstdint>
#include <string>
#include <vector>

#include "blobs/blobs_effect.h"
#include "blobs/camera.h"
#include "blobs/frame.h"
#include "blobs/scene_view.h"
#include "gfx/gfx.h"
#include "platform/native_window.h"

struct Rgba {
    uint8_t r, g, b, a;
};

// Where the scenes draw: headless windows, unless a test program hands over X windows (the
// same tests then run on an X server, where the back buffer is a window's framebuffer).
struct TestWindows {
    platform::NativeWindow (*map)(int width, int height);
    void (*destroy)(platform::NativeWindow window);
    // What the window shows (0xRRGGBB, rows from the top), and an expose that paints it over.
    bool (*image)(platform::NativeWindow window, int width, int height,
                  std::vector<uint32_t>* pixels);
    void (*expose)(platform::NativeWindow window);
};
const TestWindows*& X11TestWindows();

class HeadlessScene {
  public:
    ~HeadlessScene() { Release(); }

    // Makes the window and the device; the effect is not built yet.
    bool CreateDevice(int width, int height);
    // SetupCamera and InitEffect as Window::InitScene does them.
    bool Build(int scheme = 0, float blobScale = 1.0f);
    void Release();

    // Places the blobs (world units) and stops them; the others go far off the screen.
    void PlaceBlobs(const std::vector<std::pair<float, float>>& places);

    // One frame, the scene turned as far as the rotation accumulator's `turn` (0..1000, one
    // full turn) says; 0 leaves the world unturned.
    void Render(bool measuring = false, float turn = 0.0f);
    bool ReadBack();
    Rgba Pixel(int x, int y) const;
    bool Covered(int x, int y) const;  // not black

    // Where a blob's quad lies in the frame last drawn, from its vertices.
    void BlobQuad(int blob, float* x0, float* y0, float* x1, float* y1) const;

    // The effect source in the archive.
    static std::string ArchiveEffectSource();

    int width = 0, height = 0;
    platform::NativeWindow window = 0;
    gfx::Direct3D* direct3d = nullptr;
    gfx::Device* device = nullptr;
    gfx::Texture* logo = nullptr;
    Camera camera;
    BlobsEffect effect;
    SceneView view;
    std::vector<uint8_t> pixels;
};

// A layout as the simulation makes them: five blobs anywhere on the plane (often touching),
// a blob scale of 0.3 to 1 and a turn of the scene, drawn from `random`.
struct RandomLayout {
    std::vector<std::pair<float, float>> places;
    float scale = 1.0f;
    float turn = 0.0f;
};
RandomLayout NextRandomLayout(BlobRandom& random);

// Opens the product's archive and points the log at a file of the test's own (once).
void PrepareProcess();
std::string TestLogPath();
