#pragma once

// The full-screen scene of the Wayland host, as the rest of the program sees it: one window id
// standing for all the outputs' layer surfaces, the scene's size, and presenters that show a
// finished frame on every output (each its own part of the scene). No Wayland type appears
// here; only the host's library speaks the protocol.

#include <cstddef>
#include <memory>

#include "platform/native_window.h"

namespace platform::wayland {

// The id the scene goes by. X resource ids have their top three bits clear, so this is never
// an X window.
constexpr NativeWindow kSceneWindow = 0xE0000001u;

// True while the Wayland host shows its scene and `window` is kSceneWindow.
bool IsSceneWindow(NativeWindow window);
// True while the Wayland host shows its scene.
bool SceneOpen();
// The scene's size in pixels: the bounding box of the outputs at the largest output scale.
// False while no scene is open.
bool SceneSize(unsigned* width, unsigned* height);
// The refresh rate of the fastest output in Hz; 0 when unknown.
double SceneRefreshRate();

// A rectangle of the scene in pixels, right and bottom exclusive.
struct SceneRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A part of what one output shows (the whole part, or a rectangle of it that changed):
// `source` of the scene, to be written to `pixels` (row 0 at the top, `stride` bytes a row, 4
// bytes a pixel: blue, green, red, unused).
struct ScenePart {
    void* pixels = nullptr;
    int stride = 0;
    SceneRect source;
};
using FillScenePart = void (*)(void* context, const ScenePart& part);

// What a presenter on EGL window surfaces asks of its caller, who owns EGL: one surface per
// output on the output's native window (a wl_egl_window of the output's pixel size), the
// output's part of the frame drawn into it, and the buffer swap that shows it.
struct SceneWindowCalls {
    void* context = nullptr;
    // The caller's surface on `window` (null: none could be made). With the scene's lock held.
    void* (*make)(void* context, void* window) = nullptr;
    // Draws `source` of the frame into `surface` (width x height pixels); false when it could
    // not (the output waits for the next frame).
    bool (*draw)(void* context, void* surface, const SceneRect& source, int width,
                 int height) = nullptr;
    // Swaps `surface`'s buffers with `damage` (buffer pixels, top row 0) the part that
    // changed: the commit that shows the frame. With the scene's lock held.
    bool (*show)(void* context, void* surface, const SceneRect& damage) = nullptr;
    // The surface goes before its window does.
    void (*release)(void* context, void* surface) = nullptr;
};

// The compositor's connection (a wl_display) for an EGL display on it; null while no scene is
// open.
void* SceneNativeDisplay();

// Shows frames on the scene's outputs through shared-memory buffers, two per output, or
// through EGL window surfaces, one per output; either paced by the compositor's frame
// callbacks. Made and used on one thread (the render thread).
class FramePresenter {
  public:
    // Null when no scene is open. Shared memory.
    static std::unique_ptr<FramePresenter> Open();
    // Null when no scene is open. EGL window surfaces made and shown through `calls`; Present
    // then takes no `fill`.
    static std::unique_ptr<FramePresenter> OpenWindows(const SceneWindowCalls& calls);
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Waits until at least one output is ready for a new frame (its last frame was displayed,
    // a buffer is free, the saver holds the keyboard), has `fill` write each ready output's
    // part and shows it there. `damage` (null: everything) lists `damageCount` rectangles of
    // the scene that hold everything that differs from the previous frame: a buffer that
    // holds an older frame gets only what changed since then written again, and the
    // compositor repaints only what changed. An output whose frame callbacks stop (hidden) is
    // not drawn for. False once the scene closes or the connection broke.
    bool Present(FillScenePart fill, void* context, const SceneRect* damage = nullptr,
                 size_t damageCount = 0);

    struct State;

  private:
    explicit FramePresenter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform::wayland
