// The full-screen saver on a Wayland compositor with wlr-layer-shell: one layer surface per
// output on the overlay layer (above panels), anchored to every edge, no exclusive zone, the
// keyboard taken, the cursor hidden. Outputs that come and go while it runs gain and lose
// their surface. The render thread shows its frames through FramePresenter; this thread
// handles the compositor's events and closes the saver on input, as the X11 host does.

#include "platform/linux/wayland/wayland_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/saver_signals.h"
#include "platform/linux/wayland/scene_layout.h"
#include "platform/linux/wayland/scene_state.h"
#include "platform/linux/wayland/session_lock.h"
#include "platform/linux/wayland/shm_memory.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::wayland {
namespace {

// Pointer travel (dx + dy, logical pixels) that the full screen still tolerates.
constexpr int kMoveTolerance = 4;

struct Host {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seatName = 0;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    const ScreenSaverEntry* entry = nullptr;

    bool running = false;  // the scene is open and the procedure may get messages
    bool surfacesMade = false;
    bool quit = false;
    bool destroyDelivered = false;
    bool connectionLost = false;
    uint64_t nextOutputId = 1;

    // Input.
    SceneOutput* pointerOutput = nullptr;  // the output whose surface has the pointer
    bool pointerKnown = false;
    long startX = 0, startY = 0;  // where the pointer first entered, logical layout pixels
    bool keyboardOnUs = false;
    bool everFocused = false;
    // Checked once the events of a pass are handled (a leave and the enter of another of our
    // surfaces come together; a surface closes when its output goes).
    bool checkFocus = false;
    bool checkLocker = false;
    bool checkClosed = false;
};

Host g;

long Send(SaverMessage message, unsigned long wParam = 0, long lParam = 0) {
    return g.entry->screenSaverProc(kSceneWindow, message, wParam, lParam);
}

// The loop ends, the render thread stops drawing, the procedure gets Destroy.
void CloseSaverWindow() {
    g.quit = true;
    Scene& scene = TheScene();
    {
        std::lock_guard<std::mutex> lock(scene.mutex);
        scene.closing = true;
    }
    WakePresenters(scene);
    if (g.running && !g.destroyDelivered) {
        g.destroyDelivered = true;
        Send(SaverMessage::Destroy);
    }
}

SceneOutput* FindOutput(wl_surface* surface) {
    for (auto& o : TheScene().outputs) {
        if (o->surface == surface && surface != nullptr) {
            return o.get();
        }
    }
    return nullptr;
}

OutputGeometry LogicalGeometry(const SceneOutput& o) {
    const int scale = std::max(o.scale, 1);
    OutputGeometry geometry{o.x, o.y, o.logicalWidth, o.logicalHeight, scale};
    if (geometry.width <= 0 || geometry.height <= 0) {
        geometry.width = o.modeWidth / scale;
        geometry.height = o.modeHeight / scale;
    }
    return geometry;
}

// A black buffer of the output's pixel size, shown until the first frame: mapping the
// surface covers the output at once, whatever the render thread achieves.
wl_buffer* MakeBlackBuffer(int width, int height) {
    const int stride = width * 4;
    const size_t bytes = static_cast<size_t>(stride) * height;
    void* memory = nullptr;
    const int fd = CreateShmFile(bytes, &memory);
    if (fd < 0) {
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(g.shm, fd, static_cast<int32_t>(bytes));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    munmap(memory, bytes);  // the compositor keeps its own mapping
    return buffer;
}

void OnBlackFrameDone(void* data, wl_callback* callback, uint32_t) {
    auto* o = static_cast<SceneOutput*>(data);
    wl_callback_destroy(callback);
    o->blackFrame = nullptr;
    // The surface was displayed (or would have been): a saver that holds no keyboard by now
    // sits under a lock screen that took it.
    if (!g.everFocused) {
        g.checkLocker = true;
    }
}
const wl_callback_listener kBlackFrameListener = {OnBlackFrameDone};

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height) {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    auto* o = static_cast<SceneOutput*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    const OutputGeometry geometry = LogicalGeometry(*o);
    const int oldWidth = o->pixelWidth, oldHeight = o->pixelHeight;
    o->configuredWidth = width > 0 ? static_cast<int>(width) : geometry.width;
    o->configuredHeight = height > 0 ? static_cast<int>(height) : geometry.height;
    PlaceSceneOutput(scene, *o);
    if (o->shown && o->pixelWidth == oldWidth && o->pixelHeight == oldHeight) {
        return;
    }
    if (o->black != nullptr) {
        wl_buffer_destroy(o->black);
    }
    o->black = MakeBlackBuffer(o->pixelWidth, o->pixelHeight);
    if (o->black == nullptr) {
        return;
    }
    wl_surface_set_buffer_scale(o->surface, o->scale);
    wl_surface_attach(o->surface, o->black, 0, 0);
    wl_surface_damage_buffer(o->surface, 0, 0, o->pixelWidth, o->pixelHeight);
    if (!o->shown) {
        o->blackFrame = wl_surface_frame(o->surface);
        wl_callback_add_listener(o->blackFrame, &kBlackFrameListener, o);
    }
    wl_surface_commit(o->surface);
    o->shown = true;
    WakePresenters(scene);
}

void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<SceneOutput*>(data)->closed = true;
    g.checkClosed = true;
}

const zwlr_layer_surface_v1_listener kLayerListener = {OnLayerConfigure, OnLayerClosed};

// The output's layer surface: overlay layer, every edge, over exclusive zones, the keyboard
// taken. Mapped with a black buffer on its first configure. With the scene's mutex held.
void MakeLayerSurface(Scene& scene, SceneOutput& o) {
    o.surface = wl_compositor_create_surface(g.compositor);
    o.presentSurface = static_cast<wl_surface*>(wl_proxy_create_wrapper(o.surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(o.presentSurface), scene.presentQueue);
    o.layer = zwlr_layer_shell_v1_get_layer_surface(
        g.layerShell, o.surface, o.output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "qoravex-blobs");
    zwlr_layer_surface_v1_add_listener(o.layer, &kLayerListener, &o);
    zwlr_layer_surface_v1_set_size(o.layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(
        o.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                     ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(o.layer, -1);
    // 1 is "exclusive" in version 4 and "take the keyboard" before it.
    zwlr_layer_surface_v1_set_keyboard_interactivity(o.layer, 1);
    wl_surface_commit(o.surface);
}

// Destroys `proxy` with `destroy` if there is one, and forgets it.
template <typename T>
void Drop(T*& proxy, void (*destroy)(T*)) {
    if (proxy != nullptr) {
        destroy(proxy);
        proxy = nullptr;
    }
}

// Releases `proxy` where its version knows the release request (`since`), else destroys it;
// and forgets it.
template <typename T>
void Release(T*& proxy, uint32_t (*version)(T*), uint32_t since, void (*release)(T*),
             void (*destroy)(T*)) {
    if (proxy != nullptr) {
        (version(proxy) >= since ? release : destroy)(proxy);
        proxy = nullptr;
    }
}

void DestroyOutputObjects(SceneOutput& o) {
    Drop(o.blackFrame, wl_callback_destroy);
    Drop(o.layer, zwlr_layer_surface_v1_destroy);
    Drop(
        o.presentSurface, +[](wl_surface* wrapper) { wl_proxy_wrapper_destroy(wrapper); });
    Drop(o.surface, wl_surface_destroy);
    Drop(o.black, wl_buffer_destroy);
    Drop(o.xdgOutput, zxdg_output_v1_destroy);
    Release(o.output, wl_output_get_version, WL_OUTPUT_RELEASE_SINCE_VERSION, wl_output_release,
            wl_output_destroy);
}

// An output's description is complete: once the scene is made, it gets its surface.
void OutputDone(SceneOutput& o) {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    o.done = true;
    if (g.surfacesMade && o.surface == nullptr) {
        MakeLayerSurface(scene, o);
    } else if (o.surface != nullptr) {
        PlaceSceneOutput(scene, o);  // moved or rescaled: presenters pick it up
        WakePresenters(scene);
    }
}

void OnOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                      const char*, int32_t) {}

void OnOutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                  int32_t refresh) {
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        auto* o = static_cast<SceneOutput*>(data);
        std::lock_guard<std::mutex> lock(TheScene().mutex);
        o->modeWidth = width;
        o->modeHeight = height;
        o->refreshMilliHz = refresh;
    }
}

void OnOutputDone(void* data, wl_output*) {
    OutputDone(*static_cast<SceneOutput*>(data));
}

void OnOutputScale(void* data, wl_output*, int32_t factor) {
    auto* o = static_cast<SceneOutput*>(data);
    std::lock_guard<std::mutex> lock(TheScene().mutex);
    o->scale = std::max(factor, 1);
}

void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

void OnXdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<SceneOutput*>(data);
    std::lock_guard<std::mutex> lock(TheScene().mutex);
    o->x = x;
    o->y = y;
}

void OnXdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* o = static_cast<SceneOutput*>(data);
    std::lock_guard<std::mutex> lock(TheScene().mutex);
    o->logicalWidth = width;
    o->logicalHeight = height;
}

void OnXdgDone(void*, zxdg_output_v1*) {}
void OnXdgName(void*, zxdg_output_v1*, const char*) {}
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {OnXdgPosition, OnXdgSize, OnXdgDone, OnXdgName,
                                                    OnXdgDescription};

void WatchXdgOutput(SceneOutput& o) {
    if (g.xdgOutputManager != nullptr && o.xdgOutput == nullptr) {
        o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(g.xdgOutputManager, o.output);
        zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
    }
}

// Input: every press, any motion beyond the tolerance, the keyboard taken away.

// The pointer is at (sx, sy) of the surface of g.pointerOutput: the first place known is where
// the tolerance is measured from; every later one is a move.
void PointerAt(wl_fixed_t sx, wl_fixed_t sy) {
    const SceneOutput* o = g.pointerOutput;
    if (o == nullptr) {
        return;
    }
    const long x = o->x + std::lround(wl_fixed_to_double(sx));
    const long y = o->y + std::lround(wl_fixed_to_double(sy));
    if (!g.pointerKnown) {
        g.pointerKnown = true;
        g.startX = x;
        g.startY = y;
        return;
    }
    Send(SaverMessage::MouseMove, static_cast<unsigned long>(x), y);
}

void OnPointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t sx,
                    wl_fixed_t sy) {
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);  // no cursor over the scene
    g.pointerOutput = FindOutput(surface);
    PointerAt(sx, sy);
}

void OnPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {
    g.pointerOutput = nullptr;
}

void OnPointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    PointerAt(sx, sy);
}

void OnPointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        Send(SaverMessage::ButtonDown, button, 0);
    }
}

// A wheel turn is a button press, as X11 reports it.
void OnPointerAxis(void*, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t) {
    Send(SaverMessage::ButtonDown, 0x200 + axis, 0);
}

void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void OnPointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {
    OnPointerEnter,        OnPointerLeave,       OnPointerMotion,     OnPointerButton,
    OnPointerAxis,         OnPointerFrame,       OnPointerAxisSource, OnPointerAxisStop,
    OnPointerAxisDiscrete, OnPointerAxisValue120};

void OnKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
    close(fd);  // any key ends the saver: the keymap is not needed
}

void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    if (FindOutput(surface) == nullptr) {
        return;
    }
    g.keyboardOnUs = true;
    g.everFocused = true;
    Scene& scene = TheScene();
    {
        std::lock_guard<std::mutex> lock(scene.mutex);
        scene.focused = true;
    }
    WakePresenters(scene);
}

void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    g.keyboardOnUs = false;
    g.checkFocus = true;
}

void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        Send(SaverMessage::KeyDown, key, 0);
    }
}

void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

// Seats before version 3 know no release request.
void ReleaseKeyboard() {
    Release(g.keyboard, wl_keyboard_get_version, WL_KEYBOARD_RELEASE_SINCE_VERSION,
            wl_keyboard_release, wl_keyboard_destroy);
}

void ReleasePointer() {
    Release(g.pointer, wl_pointer_get_version, WL_POINTER_RELEASE_SINCE_VERSION, wl_pointer_release,
            wl_pointer_destroy);
    g.pointerOutput = nullptr;
}

void OnSeatCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    // Without a keyboard nobody can hold it: frames are drawn. With one, only once the saver
    // has it.
    Scene& scene = TheScene();
    {
        std::lock_guard<std::mutex> lock(scene.mutex);
        scene.focused = g.everFocused ? scene.focused : !hasKeyboard;
    }
    WakePresenters(scene);
    if (hasKeyboard && g.keyboard == nullptr) {
        g.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(g.keyboard, &kKeyboardListener, nullptr);
    } else if (!hasKeyboard && g.keyboard != nullptr) {
        ReleaseKeyboard();
    }
    if (hasPointer && g.pointer == nullptr) {
        g.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(g.pointer, &kPointerListener, nullptr);
    } else if (!hasPointer && g.pointer != nullptr) {
        ReleasePointer();
    }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    auto bind = [&](const wl_interface* type, uint32_t highest) {
        return wl_registry_bind(registry, name, type, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
        g.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        g.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && g.seat == nullptr) {
        g.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        g.seatName = name;
        wl_seat_add_listener(g.seat, &kSeatListener, nullptr);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        g.layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        g.xdgOutputManager =
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
        for (auto& o : TheScene().outputs) {
            WatchXdgOutput(*o);
        }
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto o = std::make_unique<SceneOutput>();
        o->id = g.nextOutputId++;
        o->name = name;
        o->output = static_cast<wl_output*>(bind(&wl_output_interface, 3));
        wl_output_add_listener(o->output, &kOutputListener, o.get());
        WatchXdgOutput(*o);
        Scene& scene = TheScene();
        std::lock_guard<std::mutex> lock(scene.mutex);
        scene.outputs.push_back(std::move(o));
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t name) {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    auto found = std::find_if(scene.outputs.begin(), scene.outputs.end(),
                              [&](const auto& o) { return o->name == name; });
    if (found == scene.outputs.end()) {
        return;
    }
    if (g.pointerOutput == found->get()) {
        g.pointerOutput = nullptr;
    }
    DestroyOutputObjects(**found);
    scene.outputs.erase(found);
    WakePresenters(scene);
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Checks that need every event the compositor sent with the one that raised them: a round
// trip brings those in first.
void RunDeferredChecks() {
    if (!(g.checkFocus || g.checkLocker || g.checkClosed) || g.quit) {
        return;
    }
    if (wl_display_roundtrip(g.display) < 0) {
        g.connectionLost = true;
        return;
    }
    if (g.checkClosed) {
        g.checkClosed = false;
        // A surface closed while its output stays: the compositor closed the saver. Closed
        // with its output gone (removed by now): the output was unplugged, and its surface
        // with it.
        bool closedByCompositor = false;
        {
            std::lock_guard<std::mutex> lock(TheScene().mutex);
            for (const auto& o : TheScene().outputs) {
                closedByCompositor = closedByCompositor || o->closed;
            }
        }
        if (closedByCompositor) {
            CloseSaverWindow();
            return;
        }
    }
    if (g.checkLocker) {
        g.checkLocker = false;
        if (!g.everFocused && g.keyboard != nullptr) {
            // Another program (a lock screen) holds the keyboard: nothing of the saver would
            // be seen, and no key would reach it.
            CloseSaverWindow();
            return;
        }
    }
    if (g.checkFocus) {
        g.checkFocus = false;
        if (!g.keyboardOnUs) {
            Send(SaverMessage::FocusLost);
        }
    }
}

// Everything the host made, in reverse order.
void TearDown() {
    Scene& scene = TheScene();
    {
        std::lock_guard<std::mutex> lock(scene.mutex);
        for (auto& o : scene.outputs) {
            DestroyOutputObjects(*o);
        }
        scene.outputs.clear();
        scene.open = false;
        Drop(
            scene.presentShm, +[](wl_shm* wrapper) { wl_proxy_wrapper_destroy(wrapper); });
    }
    ReleaseKeyboard();
    ReleasePointer();
    Release(g.seat, wl_seat_get_version, WL_SEAT_RELEASE_SINCE_VERSION, wl_seat_release,
            wl_seat_destroy);
    Drop(g.xdgOutputManager, zxdg_output_manager_v1_destroy);
    Drop(g.layerShell, zwlr_layer_shell_v1_destroy);
    Drop(g.shm, wl_shm_destroy);
    Drop(g.compositor, wl_compositor_destroy);
    Drop(g.registry, wl_registry_destroy);
    if (g.display) {
        wl_display_flush(g.display);
        if (scene.presentQueue != nullptr) {
            wl_event_queue_destroy(scene.presentQueue);
            scene.presentQueue = nullptr;
        }
        wl_display_disconnect(g.display);
    }
    if (scene.wakeFd >= 0) {
        close(scene.wakeFd);
        scene.wakeFd = -1;
    }
    scene.display = nullptr;
    g = Host();
}

// The scene over the outputs known now.
void OpenScene() {
    Scene& scene = TheScene();
    std::lock_guard<std::mutex> lock(scene.mutex);
    std::vector<OutputGeometry> geometries;
    for (const auto& o : scene.outputs) {
        geometries.push_back(LogicalGeometry(*o));
    }
    SceneGeometry geometry = LayOutScene(geometries);
    if (geometry.width <= 0 || geometry.height <= 0) {
        geometry = SceneGeometry{0, 0, 1, 1920, 1080};  // no output yet: a common size
    }
    scene.originX = geometry.originX;
    scene.originY = geometry.originY;
    scene.scale = geometry.scale;
    scene.width = geometry.width;
    scene.height = geometry.height;
    scene.display = g.display;
    scene.presentQueue = wl_display_create_queue(g.display);
    scene.presentShm = static_cast<wl_shm*>(wl_proxy_create_wrapper(g.shm));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(scene.presentShm), scene.presentQueue);
    scene.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    scene.focused = g.keyboard == nullptr;
    scene.closing = false;
    scene.surfacesMade = false;
    scene.open = true;
}

void RunLoop() {
    wl_display* d = g.display;
    SetMessageLoopRunning();
    while (!g.quit && !g.connectionLost) {
        while (wl_display_prepare_read(d) != 0) {
            if (wl_display_dispatch_pending(d) < 0) {
                g.connectionLost = true;
                break;
            }
            RunDeferredChecks();
            if (g.quit || g.connectionLost) {
                break;
            }
        }
        if (g.quit || g.connectionLost) {
            break;  // not prepared: the inner loop left before prepare_read succeeded
        }
        wl_display_flush(d);
        pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {TerminationSignalFd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(d);
            continue;
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(d) < 0) {
                g.connectionLost = true;
            }
        } else {
            wl_display_cancel_read(d);
            if (fds[0].revents & (POLLERR | POLLHUP)) {
                g.connectionLost = true;
            }
        }
        if (!g.connectionLost && wl_display_dispatch_pending(d) < 0) {
            g.connectionLost = true;
        }
        RunDeferredChecks();
        if (fds[1].revents & POLLIN) {
            DrainTerminationSignals();
            CloseSaverWindow();
        }
    }
}

}  // namespace

bool RunFullScreen(const ScreenSaverEntry& entry, int* exitCode) {
    g.display = wl_display_connect(nullptr);
    if (g.display == nullptr) {
        return false;
    }
    g.entry = &entry;
    g.registry = wl_display_get_registry(g.display);
    wl_registry_add_listener(g.registry, &kRegistryListener, nullptr);
    // The globals, then what the outputs and the seat say about themselves.
    if (wl_display_roundtrip(g.display) < 0 || g.layerShell == nullptr || g.compositor == nullptr ||
        g.shm == nullptr) {
        TearDown();
        return false;
    }
    const SessionLock lock(std::getenv("XDG_RUNTIME_DIR"), std::getenv("WAYLAND_DISPLAY"));
    if (lock.outcome() == SessionLock::Outcome::HeldByAnother) {
        TearDown();
        *exitCode = kExitOk;  // the running saver stays; this start ends
        return true;
    }
    wl_display_roundtrip(g.display);
    wl_display_roundtrip(g.display);
    InstallTerminationHandler();

    OpenScene();
    g.running = true;
    Send(SaverMessage::Create);  // the whole set-up runs before anything is shown
    *exitCode = kExitOk;
    if (!g.quit) {
        {
            Scene& scene = TheScene();
            std::lock_guard<std::mutex> sceneLock(scene.mutex);
            g.surfacesMade = true;
            scene.surfacesMade = true;
            for (auto& o : scene.outputs) {
                if (o->done) {
                    MakeLayerSurface(scene, *o);
                }
            }
        }
        RunLoop();
    }
    if (g.connectionLost) {
        CloseSaverWindow();
        *exitCode = kExitDisplayLost;
    }
    g.running = false;
    TearDown();
    return true;
}

bool HostRunning() {
    return g.running;
}

long DefProc(NativeWindow window, SaverMessage message, unsigned long wParam, long lParam) {
    if (!g.running || window != kSceneWindow) {
        return 0;
    }
    switch (message) {
        case SaverMessage::KeyDown:
        case SaverMessage::ButtonDown:
        case SaverMessage::FocusLost:
            CloseSaverWindow();
            break;
        case SaverMessage::MouseMove: {
            const long dx = static_cast<long>(wParam) - g.startX;
            const long dy = lParam - g.startY;
            if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) > kMoveTolerance) {
                CloseSaverWindow();
            }
            break;
        }
        case SaverMessage::EraseBackground:
            return 1;  // every surface starts black
        default:
            break;
    }
    return 0;
}

void PostQuit() {
    g.quit = true;
}

}  // namespace platform::wayland
