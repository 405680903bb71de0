/*
 * Fills the product's global scene by hand with layer surfaces of exact size on a live compositor,
 * and reads back what is shown through the grim program. OpenWaylandTestDisplay binds the globals
 * into the shared connection, which has to happen before a window is mapped. Mapping makes one
 * surface per part, shows it black, and only then publishes the parts in the scene under its
 * mutex. Destroying takes the scene apart first and the surfaces after it, and must come before
 * CloseWaylandTestDisplay, because the scene borrows the connection and proxies made from it.
 */
#include "wayland_windows.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/wayland/scene_state.h"
#include "platform/linux/wayland/shm_memory.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace gfx_test {
namespace {

using platform::wayland::Scene;
using platform::wayland::SceneOutput;
using platform::wayland::TheScene;

// The one connection that windows, covers and the scene share. A pointer still null, or an empty
// output list, after the first roundtrip means the compositor did not announce that global.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    std::vector<wl_output*> outputs;  // in the order the compositor announced them
};
Connection c;
// Counts on across windows and is not reset, so a later window's outputs do not reuse the ids of
// an earlier one.
uint64_t nextOutputId = 1;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 4 is the lowest that has wl_surface_damage_buffer, which ShowColour calls.
        c.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        // The position in this list is the index that Part::output and Screenshot use, so the
        // order must stay as announced.
        c.outputs.push_back(
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        c.layerShell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    }
}
// Has to exist although it does nothing: libwayland aborts on an event whose listener entry is
// null.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// The size the compositor suggests is ignored, since the tests need the exact size they asked for.
// The acknowledgement must reach the compositor before the commit that attaches the first buffer.
// `data` is the `configured` flag of the LayerSurface, whose address must therefore stay valid.
void OnConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    *static_cast<bool*>(data) = true;
}
void OnClosed(void*, zwlr_layer_surface_v1*) {}
const zwlr_layer_surface_v1_listener kLayerListener = {OnConfigure, OnClosed};

// A frame callback fires once, so its proxy is destroyed here; `data` is the `shown` flag on
// ShowColour's stack.
void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kFrameListener = {OnFrameDone};

// A surface of width x height at an output's top left corner, over everything, configured.
struct LayerSurface {
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    bool configured = false;  // the compositor configures it again later too: kept here

    // Gives the surface its role and waits for the first configure; false when the connection
    // breaks meanwhile. ShowColour may only follow a true result, because attaching a buffer to an
    // unconfigured layer surface is a protocol error.
    bool Make(wl_output* output, int width, int height) {
        surface = wl_compositor_create_surface(c.compositor);
        layer = zwlr_layer_shell_v1_get_layer_surface(
            c.layerShell, surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "blobs-test-window");
        zwlr_layer_surface_v1_add_listener(layer, &kLayerListener, &configured);
        zwlr_layer_surface_v1_set_size(layer, width, height);
        zwlr_layer_surface_v1_set_anchor(
            layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        // With -1 the surface ignores the space that panels reserve, so it stays exactly in the
        // output's corner, where the screenshots look.
        zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
        // This commit carries no buffer on purpose: it is what asks the compositor for the first
        // configure.
        wl_surface_commit(surface);
        while (!configured) {
            if (wl_display_dispatch(c.display) < 0) {
                return false;
            }
        }
        return true;
    }

    // Shows a buffer of one colour and waits until the compositor displayed it (or the
    // connection broke).
    bool ShowColour(int width, int height, uint32_t xrgb) {
        // XRGB8888 takes four bytes a pixel, so a row 320 pixels wide is 1280 bytes, without
        // padding.
        const int stride = width * 4;
        const size_t bytes = static_cast<size_t>(stride) * height;
        void* memory = nullptr;
        const int fd = platform::wayland::CreateShmFile(bytes, &memory);
        if (fd < 0) {
            return false;
        }
        auto* pixels = static_cast<uint32_t*>(memory);
        for (size_t i = 0; i < bytes / 4; ++i) {
            pixels[i] = xrgb;
        }
        wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<int32_t>(bytes));
        wl_buffer* buffer =
            wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        // The pool, the descriptor and this mapping can all go now: the buffer keeps the pool's
        // memory alive in the compositor, and libwayland sends its own duplicate of the
        // descriptor.
        wl_shm_pool_destroy(pool);
        close(fd);
        munmap(memory, bytes);
        bool shown = false;
        wl_surface_attach(surface, buffer, 0, 0);
        wl_surface_damage_buffer(surface, 0, 0, width, height);
        // The callback belongs to the surface's pending state, so it must be requested before the
        // commit it is to report on.
        wl_callback_add_listener(wl_surface_frame(surface), &kFrameListener, &shown);
        wl_surface_commit(surface);
        bool ok = true;
        while (!shown && ok) {
            ok = wl_display_dispatch(c.display) >= 0;
        }
        wl_buffer_destroy(buffer);  // the compositor keeps what it shows
        return ok;
    }

    // Also handles a surface whose Make failed halfway. The role object goes before the wl_surface
    // it belongs to, and the cleared pointers make a second call harmless.
    void Destroy() {
        if (layer != nullptr) {
            zwlr_layer_surface_v1_destroy(layer);
        }
        if (surface != nullptr) {
            wl_surface_destroy(surface);
        }
        layer = nullptr;
        surface = nullptr;
    }
};

// A window's part on one output (not moved while its surface lives: the listener holds it): the
// scene's columns [left, right) at the output's corner, every step-th scene pixel of them.
struct Part {
    LayerSurface surface;
    size_t output = 0;
    int left = 0, right = 0;
    int step = 1;
    // Rounds up, so that a last incomplete step still gets a pixel: columns [50, 101) at step 2
    // are 51 scene pixels and give (51 + 1) / 2 = 26 buffer pixels.
    int PixelWidth() const { return (right - left + step - 1) / step; }
    int PixelHeight(int height) const { return (height + step - 1) / step; }
};
std::vector<Part> window;  // the window's parts while it is mapped

// The scene of width x height as a window whose columns [0, split) lie at the first output's
// corner and [split, width) at the second's, every step-th pixel (split == width: all on the
// first).
platform::NativeWindow MapParts(int width, int height, int split, int step) {
    Scene& scene = TheScene();
    // There is a single scene and a single `window`, so a second window is refused, as is a split
    // without a second output.
    if (platform::wayland::SceneOpen() || !window.empty() ||
        (split < width && c.outputs.size() < 2)) {
        return 0;
    }
    // The vector gets its final size before any surface is made: growing it later would move the
    // `configured` flags that the listeners point to.
    window.resize(split < width ? 2 : 1);
    window[0].right = split;
    if (window.size() == 2) {
        window[1].output = 1;
        window[1].left = split;
        window[1].right = width;
        // Only the second part takes the step; the first stays at full resolution.
        window[1].step = step;
    }
    for (Part& part : window) {
        if (!part.surface.Make(c.outputs[part.output], part.PixelWidth(),
                               part.PixelHeight(height)) ||
            !part.surface.ShowColour(part.PixelWidth(), part.PixelHeight(height), 0)) {
            return 0;
        }
    }
    // The surfaces were made without the lock, as that waits for the compositor. From here the
    // scene is filled in one go, so whoever takes the mutex sees either no window or a complete
    // one.
    std::lock_guard<std::mutex> lock(scene.mutex);
    scene.presentQueue = wl_display_create_queue(c.display);
    for (const Part& part : window) {
        auto output = std::make_unique<SceneOutput>();
        output->id = nextOutputId++;
        output->surface = part.surface.surface;
        // Objects created through a wrapper start out on the wrapper's queue. Events for
        // presenting thus stay apart from the default queue, which the wl_display_dispatch calls
        // here serve, while the surface itself remains on the default queue.
        output->presentSurface = static_cast<wl_surface*>(wl_proxy_create_wrapper(output->surface));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(output->presentSurface), scene.presentQueue);
        output->configuredWidth = output->modeWidth = output->pixelWidth = part.PixelWidth();
        output->configuredHeight = output->modeHeight = output->pixelHeight =
            part.PixelHeight(height);
        output->step = part.step;
        output->refreshMilliHz = 60000;
        // In scene pixels, not buffer pixels: the right half of a 640 x 480 scene is {320, 0, 640,
        // 480}, even when step 2 makes its buffer 320 / 2 = 160 wide.
        output->source = {part.left, 0, part.right, height};
        output->done = output->shown = true;
        scene.outputs.push_back(std::move(output));
    }
    scene.display = c.display;
    scene.presentShm = static_cast<wl_shm*>(wl_proxy_create_wrapper(c.shm));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(scene.presentShm), scene.presentQueue);
    // Non-blocking, so reading it without a pending wake-up returns at once; close-on-exec keeps
    // it out of the grim processes that Screenshot starts.
    scene.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    scene.width = width;
    scene.height = height;
    scene.originX = scene.originY = 0;
    scene.scale = 1;
    scene.open = scene.surfacesMade = scene.focused = true;
    scene.closing = false;
    return platform::wayland::kSceneWindow;
}

// A screenshot of the width x height pixels at the top left corner of output `index` into
// `pixels` (0xRRGGBB, `stride` pixels a row). The first output sits at the layout's origin, so
// only its corner is taken; the others (named in the order the compositor announced them, as
// sway's headless outputs are) are taken whole and cut.
bool Screenshot(size_t index, int width, int height, uint32_t* pixels, int stride) {
    // Index 1 becomes "-o HEADLESS-2", since sway counts its headless outputs from 1.
    const std::string where =
        index == 0 ? "-g '0,0 " + std::to_string(width) + "x" + std::to_string(height) + "'"
                   : "-o HEADLESS-" + std::to_string(index + 1);
    FILE* pipe = popen(("grim -t ppm " + where + " -").c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    int w = 0, h = 0, max = 0;
    // The image may be larger than asked for, as with a whole output, but not smaller. The fgetc
    // takes the single whitespace byte between the header and the binary pixels; left in, it would
    // shift every colour by one byte.
    const bool header = std::fscanf(pipe, "P6 %d %d %d", &w, &h, &max) == 3 && w >= width &&
                        h >= height && max == 255 && std::fgetc(pipe) != EOF;
    std::vector<unsigned char> rgb(header ? static_cast<size_t>(w) * h * 3 : 0);
    const bool read = header && std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size();
    // Called even after a bad header, so the child process is always reaped; a failing grim makes
    // the screenshot fail too.
    const bool ended = pclose(pipe) == 0;
    if (!read || !ended) {
        return false;
    }
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // The source row is `w` pixels long, the target row `stride`. Bytes 0x20, 0xC0, 0x60
            // become 0x20C060.
            const unsigned char* p = &rgb[(static_cast<size_t>(row) * w + column) * 3];
            pixels[static_cast<size_t>(row) * stride + column] =
                static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
    return true;
}

}  // namespace

bool OpenWaylandTestDisplay() {
    c.display = wl_display_connect(nullptr);
    if (c.display == nullptr) {
        return false;
    }
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, nullptr);
    // The roundtrip returns after the compositor has announced its present globals, so OnGlobal
    // has already run for them when the pointers are checked.
    return wl_display_roundtrip(c.display) >= 0 && c.compositor != nullptr && c.shm != nullptr &&
           c.layerShell != nullptr && !c.outputs.empty();
}

// Proxies go before the connection they live on, and the reset lets OpenWaylandTestDisplay start
// afresh.
void CloseWaylandTestDisplay() {
    for (wl_output* output : c.outputs) {
        wl_output_destroy(output);
    }
    if (c.layerShell != nullptr) {
        zwlr_layer_shell_v1_destroy(c.layerShell);
    }
    if (c.shm != nullptr) {
        wl_shm_destroy(c.shm);
    }
    if (c.compositor != nullptr) {
        wl_compositor_destroy(c.compositor);
    }
    if (c.registry != nullptr) {
        wl_registry_destroy(c.registry);
    }
    if (c.display != nullptr) {
        wl_display_disconnect(c.display);
    }
    c = Connection();
}

platform::NativeWindow MapWaylandTestWindow(int width, int height) {
    return MapParts(width, height, width, 1);
}

platform::NativeWindow MapWaylandSplitTestWindow(int width, int height) {
    // An odd width gives the extra column to the right half: 101 splits into [0, 50) and [50,
    // 101).
    return MapParts(width, height, width / 2, 1);
}

platform::NativeWindow MapWaylandSplitHalfTestWindow(int width, int height) {
    return MapParts(width, height, width / 2, 2);
}

// Works from the outside in: the scene is closed under its mutex, then the surfaces go, then the
// queue. Wrappers must be destroyed before the proxies they wrap and before the queue they are
// assigned to.
void DestroyWaylandTestWindow(platform::NativeWindow) {
    Scene& scene = TheScene();
    {
        std::lock_guard<std::mutex> lock(scene.mutex);
        for (auto& output : scene.outputs) {
            wl_proxy_wrapper_destroy(output->presentSurface);
        }
        scene.outputs.clear();
        if (scene.presentShm != nullptr) {
            wl_proxy_wrapper_destroy(scene.presentShm);
            scene.presentShm = nullptr;
        }
        scene.open = scene.surfacesMade = false;
    }
    for (Part& part : window) {
        part.surface.Destroy();
    }
    window.clear();
    // Waits until the compositor has handled the destruction, so the window is gone when the next
    // one is mapped.
    wl_display_roundtrip(c.display);
    if (scene.presentQueue != nullptr) {
        wl_event_queue_destroy(scene.presentQueue);
        scene.presentQueue = nullptr;
    }
    if (scene.wakeFd >= 0) {
        close(scene.wakeFd);
        scene.wakeFd = -1;
    }
    scene.display = nullptr;
}

bool WaylandTestWindowImage(platform::NativeWindow, int width, int height,
                            std::vector<uint32_t>* pixels) {
    // Every request sent so far (the frame's commits) is handled before the screenshots.
    if (wl_display_roundtrip(c.display) < 0) {
        return false;
    }
    // Pixels that no part covers stay 0. For a 101 wide window with a half-resolution right side,
    // the second part fills columns 50 to 75, and 76 to 100 stay black.
    pixels->assign(static_cast<size_t>(width) * height, 0);
    for (const Part& part : window) {
        if (!Screenshot(part.output, part.PixelWidth(), part.PixelHeight(height),
                        pixels->data() + part.left, width)) {
            return false;
        }
    }
    return true;
}

void ExposeWaylandTestWindow(platform::NativeWindow) {
    for (const Part& part : window) {
        unsigned width = 0, height = 0;
        if (!platform::wayland::SceneSize(&width, &height)) {
            return;
        }
        // One red cover per part, with the size and corner of that part. Its listener points into
        // this local, so it is destroyed within the same pass, also when Make failed.
        LayerSurface cover;
        const int w = part.PixelWidth(), h = part.PixelHeight(static_cast<int>(height));
        if (cover.Make(c.outputs[part.output], w, h)) {
            cover.ShowColour(w, h, 0xFF0000);
        }
        cover.Destroy();
    }
    // Makes sure the compositor has handled the removal of the covers before the caller goes on.
    wl_display_roundtrip(c.display);
}

}  // namespace gfx_test
