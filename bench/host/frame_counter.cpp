// A preload library for the pacing benchmark: counts the frames a saver process shows through
// shared memory (its MIT-SHM puts) in a 64-bit counter kept in the file named by
// $BLOBS_FRAME_COUNTER (mapped, so the count survives an _exit); "%p" in the name stands for
// the process id, so that each process of a group counts apart. Works with any build of the
// saver, so the benchmark can compare builds without a counter of their own: the Linux build
// puts through xcb, the Windows build under Wine through Mesa's software GLX (Xlib's puts),
// the Wayland host commits a buffer to an output's wl_surface (libwayland's marshalling,
// which its inline request functions reach through the library's exported entry).

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::atomic<uint64_t>* Counter() {
    static std::atomic<uint64_t>* counter = []() -> std::atomic<uint64_t>* {
        const char* name = std::getenv("BLOBS_FRAME_COUNTER");
        if (name == nullptr) {
            return nullptr;
        }
        std::string path = name;
        if (const size_t at = path.find("%p"); at != std::string::npos) {
            path.replace(at, 2, std::to_string(getpid()));
        }
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ftruncate(fd, sizeof(uint64_t)) != 0) {
            return nullptr;
        }
        void* mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return mapped == MAP_FAILED ? nullptr : static_cast<std::atomic<uint64_t>*>(mapped);
    }();
    return counter;
}

void Count() {
    if (std::atomic<uint64_t>* counter = Counter()) {
        counter->fetch_add(1, std::memory_order_relaxed);
    }
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

struct xcb_connection_t;
struct xcb_void_cookie_t {
    unsigned int sequence;
};

xcb_void_cookie_t xcb_shm_put_image_checked(xcb_connection_t* c, uint32_t drawable, uint32_t gc,
                                            uint16_t total_width, uint16_t total_height,
                                            uint16_t src_x, uint16_t src_y, uint16_t src_width,
                                            uint16_t src_height, int16_t dst_x, int16_t dst_y,
                                            uint8_t depth, uint8_t format, uint8_t send_event,
                                            uint32_t shmseg, uint32_t offset) {
    using Fn = decltype(&xcb_shm_put_image_checked);
    static Fn next = Next<Fn>("xcb_shm_put_image_checked");
    Count();
    return next(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height,
                dst_x, dst_y, depth, format, send_event, shmseg, offset);
}

// Xlib's puts, as Mesa's software GLX (under Wine) shows a frame: with MIT-SHM, else plain.
struct _XDisplay;
struct _XGC;
struct _XImage;
int XShmPutImage(_XDisplay* display, unsigned long drawable, _XGC* gc, _XImage* image, int src_x,
                 int src_y, int dst_x, int dst_y, unsigned int width, unsigned int height,
                 int send_event) {
    using Fn = decltype(&XShmPutImage);
    static Fn next = Next<Fn>("XShmPutImage");
    Count();
    return next(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height,
                send_event);
}

int XPutImage(_XDisplay* display, unsigned long drawable, _XGC* gc, _XImage* image, int src_x,
              int src_y, int dst_x, int dst_y, unsigned int width, unsigned int height) {
    using Fn = decltype(&XPutImage);
    static Fn next = Next<Fn>("XPutImage");
    Count();
    return next(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height);
}

// wl_surface.attach (opcode 1) on a Wayland surface: one frame shown on one output. The
// proxy's class is asked through libwayland at run time, so this library does not link it.
struct wl_proxy;
struct wl_interface;
union wl_argument;
wl_proxy* wl_proxy_marshal_array_flags(wl_proxy* proxy, uint32_t opcode,
                                       const wl_interface* interface, uint32_t version,
                                       uint32_t flags, wl_argument* args) {
    using Fn = decltype(&wl_proxy_marshal_array_flags);
    using ClassFn = const char* (*)(wl_proxy*);
    static Fn next = Next<Fn>("wl_proxy_marshal_array_flags");
    static ClassFn proxyClass = Next<ClassFn>("wl_proxy_get_class");
    constexpr uint32_t kAttach = 1;
    if (opcode == kAttach && proxyClass != nullptr) {
        const char* name = proxyClass(proxy);
        if (name != nullptr && std::string_view(name) == "wl_surface") {
            Count();
        }
    }
    return next(proxy, opcode, interface, version, flags, args);
}

}  // extern "C"
