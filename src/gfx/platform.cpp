/*
 * Holds the process-wide choice of backend, the capability limits and the table of headless
 * windows, and answers window size queries from that table or from the X server. Each shared value
 * is atomic or guarded by a mutex. XErrorTrap swaps in a counting X error handler for its
 * lifetime, so a bad window id becomes a false return.
 */
#include "blobs/gfx/platform.h"

#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <mutex>

#include "blobs/gfx/x11_util.h"

namespace gfx {
namespace {

std::atomic<Backend> backend{Backend::X11};

std::mutex limitsMutex;
CapLimits limits;

// Headless windows: their ids only have to be unique and non-zero within the process.
std::mutex windowsMutex;
std::map<unsigned long, Rect> headlessWindows;
unsigned long nextHeadlessWindow = 0x10000001;

// Xlib's handler is process-wide and gets no user pointer, so the count is global; constructing a
// trap resets it.
std::atomic<int> trappedErrors{0};
// Returning lets the program go on, where Xlib's default handler would exit.
int TrapHandler(Display*, XErrorEvent*) {
    trappedErrors.fetch_add(1);
    return 0;
}

}  // namespace

XErrorTrap::XErrorTrap() : previous_(XSetErrorHandler(TrapHandler)) {
    trappedErrors.store(0);
}

XErrorTrap::~XErrorTrap() {
    XSetErrorHandler(previous_);
}

bool XErrorTrap::Failed(Display* display) {
    if (display) {
        // Errors arrive asynchronously; the sync waits until those of earlier requests have been
        // handled.
        XSync(display, False);
    }
    return trappedErrors.load() != 0;
}

void SetBackend(Backend value) {
    backend.store(value);
}

Backend GetBackend() {
    return backend.load();
}

unsigned long CreateHeadlessWindow(int width, int height) {
    if (width <= 0 || height <= 0) {
        // 0 is never a valid id, so it can signal failure.
        return 0;
    }
    std::lock_guard<std::mutex> lock(windowsMutex);
    const unsigned long id = nextHeadlessWindow++;
    headlessWindows[id] = Rect{0, 0, width, height};
    return id;
}

void DestroyHeadlessWindow(unsigned long window) {
    std::lock_guard<std::mutex> lock(windowsMutex);
    headlessWindows.erase(window);
}

bool GetWindowClientRect(unsigned long window, Rect* rect) {
    if (window == 0 || rect == nullptr) {
        return false;
    }
    if (GetBackend() == Backend::Headless) {
        std::lock_guard<std::mutex> lock(windowsMutex);
        const auto found = headlessWindows.find(window);
        if (found == headlessWindows.end()) {
            return false;
        }
        *rect = found->second;
        return true;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XWindowAttributes attributes{};
    bool ok;
    {
        XErrorTrap trap;
        ok = XGetWindowAttributes(display, window, &attributes) != 0;
        // Failed comes first so that its sync runs even when `ok` is already false.
        ok = !trap.Failed(display) && ok;
    }
    XCloseDisplay(display);
    if (!ok) {
        return false;
    }
    *rect = Rect{0, 0, attributes.width, attributes.height};
    return true;
}

void SetCapLimits(const CapLimits& value) {
    std::lock_guard<std::mutex> lock(limitsMutex);
    limits = value;
}

CapLimits GetCapLimits() {
    std::lock_guard<std::mutex> lock(limitsMutex);
    return limits;
}

}  // namespace gfx
