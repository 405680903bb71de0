// Frames of the render thread shown on every output of the Wayland scene through wl_shm
// buffers (two per output, filled straight from the device's frame) or through an EGL window
// surface per output (the caller draws and swaps); each commit carries a frame callback, and
// the next frame for an output comes only once the compositor has displayed the last one. A
// hidden surface gets no callbacks, so nothing is drawn for it.

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/linux/wayland/scene_layout.h"
#include "platform/linux/wayland/scene_state.h"
#include "platform/linux/wayland/shm_memory.h"

namespace platform::wayland {

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void WakePresenters(Scene& scene) {
    if (scene.wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(scene.wakeFd, &one, sizeof one);
    }
}

void PlaceSceneOutput(const Scene& scene, SceneOutput& output) {
    const SceneGeometry geometry{scene.originX, scene.originY, scene.scale, scene.width,
                                 scene.height};
    const OutputPlacement placement = PlaceOutput(
        geometry,
        {output.x, output.y, output.configuredWidth, output.configuredHeight, output.scale});
    output.pixelWidth = placement.pixelWidth;
    output.pixelHeight = placement.pixelHeight;
    output.step = placement.step;
    output.source = placement.source;
}

void* SceneNativeDisplay() {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    return scene.open ? scene.display : nullptr;
}

bool IsSceneWindow(NativeWindow window) {
    return window == kSceneWindow && SceneOpen();
}

bool SceneOpen() {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    return scene.open;
}

bool SceneSize(unsigned* width, unsigned* height) {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    if (!scene.open || scene.width <= 0 || scene.height <= 0) {
        return false;
    }
    *width = static_cast<unsigned>(scene.width);
    *height = static_cast<unsigned>(scene.height);
    return true;
}

double SceneRefreshRate() {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    int best = 0;
    for (const auto& output : scene.outputs) {
        best = std::max(best, output->refreshMilliHz);
    }
    return best / 1000.0;
}

namespace {

// Rectangles of the scene listed as changed before they count as everything (the memory is
// taken once).
constexpr size_t kMaxChangedRects = 256;

// What changed in the scene since a given frame (the frame a buffer holds, or the last frame
// an output committed): a list of rectangles, or everything.
struct SceneChanges {
    bool whole = true;
    std::vector<SceneRect> rects;

    SceneChanges() { rects.reserve(kMaxChangedRects); }

    // A frame changed `damage` (count rectangles; null: everything).
    void Add(const SceneRect* damage, size_t count) {
        if (whole) {
            return;
        }
        if (damage == nullptr || rects.size() + count > kMaxChangedRects) {
            Everything();
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const SceneRect& r = damage[i];
            if (r.right <= r.left || r.bottom <= r.top) {
                continue;
            }
            // A rectangle inside one listed already is left out (frames often repeat a part).
            const bool inside = std::any_of(rects.begin(), rects.end(), [&](const SceneRect& s) {
                return s.left <= r.left && s.top <= r.top && s.right >= r.right &&
                       s.bottom >= r.bottom;
            });
            if (!inside) {
                rects.push_back(r);
            }
        }
    }
    void Everything() {
        whole = true;
        rects.clear();
    }
    // Caught up: nothing changed since the frame now held or shown.
    void None() {
        whole = false;
        rects.clear();
    }
    // The rectangles (null: everything); not null when none (the memory is reserved).
    const SceneRect* List() const { return whole ? nullptr : rects.data(); }
};

// One buffer of an output: shared memory the compositor reads until it releases it. It keeps
// the frame last read into it; only what changed since (`behind`) is read into it again.
struct Slot {
    wl_buffer* buffer = nullptr;
    unsigned char* pixels = nullptr;
    bool busy = false;
    SceneChanges behind;
};

void OnBufferRelease(void* data, wl_buffer*) {
    static_cast<Slot*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {OnBufferRelease};

}  // namespace

// A presenter's buffers for one output: two shared-memory ones, or an EGL window.
struct PresentOutput {
    const SceneWindowCalls* calls = nullptr;  // set for an EGL window
    wl_egl_window* window = nullptr;
    void* eglSurface = nullptr;  // the caller's, on `window`
    uint64_t id = 0;
    int width = 0, height = 0, scale = 1, stride = 0;
    unsigned char* memory = nullptr;
    size_t bytes = 0;
    Slot slots[2];
    wl_callback* frame = nullptr;        // the last frame's callback, until the compositor shows it
    std::vector<unsigned char> scratch;  // full-resolution source where step > 1
    // What changed since the frame last committed to the surface: the damage of the next
    // commit (an output that skipped frames lacks their changes too).
    SceneChanges unshown;
    bool seen = false;  // still in the scene at the last look

    // Filled during a frame.
    int slot = -1;
    int step = 1;
    SceneRect source;

    ~PresentOutput() {
        if (frame != nullptr) {
            wl_callback_destroy(frame);
        }
        if (eglSurface != nullptr) {
            calls->release(calls->context, eglSurface);
        }
        if (window != nullptr) {
            wl_egl_window_destroy(window);
        }
        for (Slot& s : slots) {
            if (s.buffer != nullptr) {
                wl_buffer_destroy(s.buffer);
            }
        }
        if (memory != nullptr) {
            munmap(memory, bytes);
        }
    }

    bool Ready() const {
        if (window != nullptr) {
            return frame == nullptr;  // EGL keeps buffers of its own
        }
        return frame == nullptr && (!slots[0].busy || !slots[1].busy) && slots[0].buffer != nullptr;
    }
};

namespace {

void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
    auto* output = static_cast<PresentOutput*>(data);
    wl_callback_destroy(callback);
    output->frame = nullptr;
}
const wl_callback_listener kFrameListener = {OnFrameDone};

// Two buffers of width x height in one pool of anonymous shared memory, zeroed (black).
bool MakeBuffers(wl_shm* shm, PresentOutput& o) {
    o.stride = o.width * 4;
    const size_t one = static_cast<size_t>(o.stride) * o.height;
    o.bytes = one * 2;
    void* memory = nullptr;
    const int fd = CreateShmFile(o.bytes, &memory);
    if (fd < 0) {
        return false;
    }
    o.memory = static_cast<unsigned char*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(o.bytes));
    for (int i = 0; i < 2; ++i) {
        Slot& s = o.slots[i];
        s.pixels = o.memory + one * i;
        s.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(one * i), o.width, o.height,
                                             o.stride, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(s.buffer, &kBufferListener, &s);
    }
    wl_shm_pool_destroy(pool);  // the buffers keep the memory
    close(fd);
    return true;
}

// Every step-th pixel of every step-th row of `from` (the source at full resolution).
void Subsample(const unsigned char* from, int fromStride, int width, int height, int step,
               unsigned char* to, int toStride) {
    for (int y = 0; y * step < height; ++y) {
        const auto* in =
            reinterpret_cast<const uint32_t*>(from + static_cast<size_t>(y) * step * fromStride);
        auto* out = reinterpret_cast<uint32_t*>(to + static_cast<size_t>(y) * toStride);
        for (int x = 0; x * step < width; ++x) {
            out[x] = in[x * step];
        }
    }
}

// The buffer pixels of an output that show part of the scene rectangle `r`.
SceneRect OutputPart(const PresentOutput& o, const SceneRect& r) {
    return BufferDamage({o.width, o.height, o.step, o.source}, r);
}

bool Empty(const SceneRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The bounding box of the output's parts of `damage` (count rectangles; null: everything), in
// its buffer's pixels. A one-pixel rectangle when nothing of the output changed: a commit
// still keeps the pace of the compositor's frame callbacks.
SceneRect OutputDamageBounds(const SceneRect* damage, size_t count, const PresentOutput& o) {
    if (damage == nullptr) {
        return {0, 0, o.width, o.height};
    }
    SceneRect box{o.width, o.height, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const SceneRect part = OutputPart(o, damage[i]);
        if (!Empty(part)) {
            box = {std::min(box.left, part.left), std::min(box.top, part.top),
                   std::max(box.right, part.right), std::max(box.bottom, part.bottom)};
        }
    }
    return Empty(box) ? SceneRect{0, 0, 1, 1} : box;
}

// Reads the output's part of the scene rectangle `r` into `slot`: straight into the buffer,
// or at full resolution into the output's scratch memory and every step-th pixel from there.
void ReadPart(FillScenePart fill, void* context, PresentOutput& o, Slot& slot, const SceneRect& r) {
    const SceneRect b = OutputPart(o, r);
    if (Empty(b)) {
        return;
    }
    const int step = o.step;
    const SceneRect from = BufferSource({o.width, o.height, step, o.source}, b);
    unsigned char* to = slot.pixels + static_cast<size_t>(b.top) * o.stride + b.left * 4;
    if (step == 1) {
        fill(context, {to, o.stride, from});
        return;
    }
    const int width = from.right - from.left;
    const int height = from.bottom - from.top;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    if (o.scratch.size() < bytes) {
        o.scratch.resize(bytes);  // once per output: the first read is its whole part
    }
    fill(context, {o.scratch.data(), width * 4, from});
    Subsample(o.scratch.data(), width * 4, width, height, step, to, o.stride);
}

// Tells the compositor which buffer pixels of the output changed with this frame: its parts
// of `damage` (null: everything). One pixel when none did: the commit still keeps the pace.
void DamageBuffer(wl_surface* surface, const PresentOutput& o, const SceneRect* damage,
                  size_t count) {
    if (damage == nullptr) {
        wl_surface_damage_buffer(surface, 0, 0, o.width, o.height);
        return;
    }
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const SceneRect d = OutputPart(o, damage[i]);
        if (!Empty(d)) {
            wl_surface_damage_buffer(surface, d.left, d.top, d.right - d.left, d.bottom - d.top);
            any = true;
        }
    }
    if (!any) {
        wl_surface_damage_buffer(surface, 0, 0, 1, 1);
    }
}

}  // namespace

struct FramePresenter::State {
    Scene* scene = nullptr;
    bool windows = false;  // EGL window surfaces through `calls`
    SceneWindowCalls calls;
    std::vector<std::unique_ptr<PresentOutput>> outputs;
    std::vector<PresentOutput*> ready;  // the outputs of the frame being shown

    // Brings the buffers in line with the scene's outputs: new outputs get buffers, resized
    // ones new buffers, removed ones lose theirs. With the scene's mutex held.
    void Sync() {
        for (auto& o : outputs) {
            o->seen = false;
        }
        for (const auto& so : scene->outputs) {
            if (!so->shown || so->pixelWidth <= 0 || so->pixelHeight <= 0) {
                continue;
            }
            auto found = std::find_if(outputs.begin(), outputs.end(),
                                      [&](const auto& o) { return o->id == so->id; });
            if (found != outputs.end() &&
                ((*found)->width != so->pixelWidth || (*found)->height != so->pixelHeight)) {
                outputs.erase(found);
                found = outputs.end();
            }
            if (found == outputs.end()) {
                auto o = std::make_unique<PresentOutput>();
                o->id = so->id;
                o->width = so->pixelWidth;
                o->height = so->pixelHeight;
                if (windows) {
                    o->calls = &calls;
                    o->window = wl_egl_window_create(so->presentSurface, o->width, o->height);
                    o->eglSurface =
                        o->window != nullptr ? calls.make(calls.context, o->window) : nullptr;
                    if (o->eglSurface == nullptr) {
                        continue;
                    }
                } else if (!MakeBuffers(scene->presentShm, *o)) {
                    continue;
                }
                outputs.push_back(std::move(o));
                found = outputs.end() - 1;
            }
            PresentOutput& o = **found;
            o.seen = true;
            if (o.step != so->step || o.source.left != so->source.left ||
                o.source.top != so->source.top || o.source.right != so->source.right ||
                o.source.bottom != so->source.bottom) {
                // Another part of the scene: what the buffers and the surface hold is void.
                for (Slot& slot : o.slots) {
                    slot.behind.Everything();
                }
                o.unshown.Everything();
            }
            o.scale = so->scale;
            o.step = so->step;
            o.source = so->source;
        }
        std::erase_if(outputs, [](const auto& o) { return !o->seen; });
    }

    // Each ready output's part drawn into its EGL surface (outside the lock: the host goes on
    // handling input) and swapped with a frame callback (with the lock held, as every request
    // on the surface). Outputs gone or resized meanwhile are left for the next Sync.
    bool PresentWindows() {
        for (PresentOutput* o : ready) {
            if (!calls.draw(calls.context, o->eglSurface, o->source, o->width, o->height)) {
                continue;
            }
            std::lock_guard<std::mutex> lock(scene->mutex);
            const auto found = std::find_if(scene->outputs.begin(), scene->outputs.end(),
                                            [&](const auto& so) { return so->id == o->id; });
            if (found == scene->outputs.end() || (*found)->pixelWidth != o->width ||
                (*found)->pixelHeight != o->height) {
                continue;
            }
            wl_surface* surface = (*found)->presentSurface;
            wl_surface_set_buffer_scale(surface, o->scale);
            o->frame = wl_surface_frame(surface);
            wl_callback_add_listener(o->frame, &kFrameListener, o);
            const SceneChanges& changes = o->unshown;
            if (!calls.show(calls.context, o->eglSurface,
                            OutputDamageBounds(changes.List(), changes.rects.size(), *o))) {
                return false;
            }
            o->unshown.None();
        }
        std::lock_guard<std::mutex> lock(scene->mutex);
        wl_display_flush(scene->display);
        return true;
    }

    bool AnyReady() const {
        return std::any_of(outputs.begin(), outputs.end(),
                           [](const auto& o) { return o->Ready(); });
    }

    // Waits for the compositor's events on the presenters' queue or a wake-up; false when the
    // connection broke.
    bool Wait() {
        wl_display* d = scene->display;
        // Events another thread read meanwhile are handled first; they may be what the
        // caller waits for, so it looks again before anything blocks.
        if (wl_display_prepare_read_queue(d, scene->presentQueue) != 0) {
            return wl_display_dispatch_queue_pending(d, scene->presentQueue) >= 0;
        }
        wl_display_flush(d);
        pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {scene->wakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(d);
            return true;  // a signal: look again
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = read(scene->wakeFd, &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(d) < 0) {
                return false;
            }
        } else {
            wl_display_cancel_read(d);
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            return false;
        }
        return wl_display_dispatch_queue_pending(d, scene->presentQueue) >= 0;
    }
};

FramePresenter::FramePresenter(std::unique_ptr<State> state) : state_(std::move(state)) {}

FramePresenter::~FramePresenter() {
    Scene& scene = *state_->scene;
    std::lock_guard<std::mutex> presenting(scene.presenterMutex);
    std::lock_guard<std::mutex> lock(scene.mutex);
    state_->outputs.clear();
    if (scene.display != nullptr) {
        wl_display_flush(scene.display);
    }
}

std::unique_ptr<FramePresenter> FramePresenter::Open() {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    if (!scene.open || scene.closing) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->scene = &scene;
    return std::unique_ptr<FramePresenter>(new FramePresenter(std::move(state)));
}

std::unique_ptr<FramePresenter> FramePresenter::OpenWindows(const SceneWindowCalls& calls) {
    std::unique_ptr<FramePresenter> presenter = Open();
    if (presenter != nullptr) {
        presenter->state_->windows = true;
        presenter->state_->calls = calls;
    }
    return presenter;
}

bool FramePresenter::Present(FillScenePart fill, void* context, const SceneRect* damage,
                             size_t damageCount) {
    State& s = *state_;
    Scene& scene = *s.scene;
    std::lock_guard<std::mutex> presenting(scene.presenterMutex);

    // Until an output can take a frame: the saver holds the keyboard and an output's last
    // frame was displayed.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(scene.mutex);
            if (scene.closing || !scene.open) {
                return false;
            }
            if (!scene.surfacesMade) {
                return true;  // during the set-up nothing is shown yet, as in a hidden window
            }
            s.Sync();
            if (scene.focused && s.AnyReady()) {
                break;
            }
        }
        if (!s.Wait()) {
            return false;
        }
    }

    // Fill outside the lock: the host goes on handling input meanwhile. Outputs added now
    // wait for the next frame.
    std::vector<PresentOutput*>& readyStore = s.ready;  // keeps its capacity between frames
    readyStore.clear();
    for (auto& o : s.outputs) {
        // Every buffer and surface, also of an output that skips this frame, now lacks it.
        o->unshown.Add(damage, damageCount);
        if (!s.windows) {
            for (Slot& slot : o->slots) {
                slot.behind.Add(damage, damageCount);
            }
        }
        if (o->Ready()) {
            o->slot = o->slots[0].busy ? 1 : 0;
            readyStore.push_back(o.get());
        }
    }
    if (s.windows) {
        return s.PresentWindows();
    }
    for (PresentOutput* o : readyStore) {
        Slot& slot = o->slots[o->slot];
        if (slot.behind.whole) {
            ReadPart(fill, context, *o, slot, o->source);
        } else {
            for (const SceneRect& r : slot.behind.rects) {
                ReadPart(fill, context, *o, slot, r);
            }
        }
        slot.behind.None();
    }

    std::lock_guard<std::mutex> lock(scene.mutex);
    for (PresentOutput* o : readyStore) {
        const auto found = std::find_if(scene.outputs.begin(), scene.outputs.end(),
                                        [&](const auto& so) { return so->id == o->id; });
        if (found == scene.outputs.end() || (*found)->pixelWidth != o->width ||
            (*found)->pixelHeight != o->height) {
            continue;  // gone or resized meanwhile
        }
        wl_surface* surface = (*found)->presentSurface;
        Slot& slot = o->slots[o->slot];
        wl_surface_set_buffer_scale(surface, o->scale);
        wl_surface_attach(surface, slot.buffer, 0, 0);
        DamageBuffer(surface, *o, o->unshown.List(), o->unshown.rects.size());
        o->unshown.None();
        o->frame = wl_surface_frame(surface);
        wl_callback_add_listener(o->frame, &kFrameListener, o);
        wl_surface_commit(surface);
        slot.busy = true;
    }
    wl_display_flush(scene.display);
    return true;
}

}  // namespace platform::wayland
