#pragma once

// What the Wayland host and the presenters share: the connection, the outputs with their
// layer surfaces and where each sits in the scene, and the saver's state. The host writes it
// on the main thread; presenters read it on the render thread. Everything here, and every
// request on an output's surface, is done with `mutex` held.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <wayland-client.h>

#include "platform/linux/wayland/wayland_scene.h"

struct zwlr_layer_surface_v1;
struct zxdg_output_v1;

namespace platform::wayland {

struct SceneOutput {
    uint64_t id = 0;    // unique for the process: presenters tell outputs apart by it
    uint32_t name = 0;  // the registry's name of the wl_output
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    // From wl_output and xdg-output; `done` once the first description is complete.
    int x = 0, y = 0;                         // logical position in the layout
    int logicalWidth = 0, logicalHeight = 0;  // logical size (0: from the mode and scale)
    int modeWidth = 0, modeHeight = 0;        // current mode in pixels
    int scale = 1;
    int refreshMilliHz = 0;
    bool done = false;

    wl_surface* surface = nullptr;         // the host's, on the default queue
    wl_surface* presentSurface = nullptr;  // the same surface on the presenters' queue
    zwlr_layer_surface_v1* layer = nullptr;
    wl_buffer* black = nullptr;  // shown until the first frame
    wl_callback* blackFrame = nullptr;
    int configuredWidth = 0, configuredHeight = 0;  // logical, from the layer surface
    bool shown = false;   // the black buffer was committed: the surface is mapped
    bool closed = false;  // the compositor closed the layer surface

    // Where the output's frame comes from. Buffers are pixelWidth x pixelHeight at `scale`;
    // each buffer pixel is `step` scene pixels wide (1 unless another output's scale is
    // larger); `source` is the part of the scene, clipped to it.
    int pixelWidth = 0, pixelHeight = 0, step = 1;
    SceneRect source;
};

struct Scene {
    std::mutex mutex;
    wl_display* display = nullptr;
    wl_event_queue* presentQueue = nullptr;  // frame callbacks and buffer releases
    wl_shm* presentShm = nullptr;            // the host's wl_shm on that queue
    std::vector<std::unique_ptr<SceneOutput>> outputs;
    int width = 0, height = 0;     // pixels
    int originX = 0, originY = 0;  // logical position of the scene's top left corner
    int scale = 1;                 // scene pixels per logical pixel
    bool open = false;
    bool surfacesMade = false;  // the set-up is over: the outputs get their surfaces
    bool focused = false;       // the saver holds the keyboard: frames may be drawn
    bool closing = false;
    int wakeFd = -1;  // eventfd: presenters waiting for a frame callback look again
    // One presenter dispatches the presenters' queue at a time.
    std::mutex presenterMutex;
};

Scene& TheScene();

// Presenters waiting for the compositor wake up and look at the scene again. Either lock.
void WakePresenters(Scene& scene);

// Places `output` in the scene (its pixel size, step and source) from its configured size;
// with the scene's mutex held.
void PlaceSceneOutput(const Scene& scene, SceneOutput& output);

}  // namespace platform::wayland
