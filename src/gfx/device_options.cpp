/*
 * Keeps the process-wide graphics settings and the table of headless windows behind free
 * functions. The backend is a single atomic, while the limits and the window table each have their
 * own mutex, so no function here ever holds two locks. GetWindowClientRect reads the backend
 * afresh on each call and answers from the table or from the platform, so an id is only looked up
 * in the backend set at that moment.
 */
#include "gfx/device_options.h"

#include <atomic>
#include <map>
#include <mutex>

#include "gfx/window_surface.h"

namespace gfx {
namespace {

std::atomic<Backend> backend{Backend::NativeWindows};

std::mutex limitsMutex;
CapLimits limits;

// Headless windows: their ids only have to be unique and non-zero within the process.
std::mutex windowsMutex;
std::map<platform::NativeWindow, Rect> headlessWindows;
platform::NativeWindow nextHeadlessWindow = 0x10000001;

}  // namespace

void SetBackend(Backend value) {
    backend.store(value);
}

Backend GetBackend() {
    return backend.load();
}

platform::NativeWindow CreateHeadlessWindow(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(windowsMutex);
    // The counter only goes up, so a destroyed window's id is not handed to the next one: a stale
    // id misses in the map.
    const platform::NativeWindow id = nextHeadlessWindow++;
    headlessWindows[id] = Rect{0, 0, width, height};
    return id;
}

void DestroyHeadlessWindow(platform::NativeWindow window) {
    std::lock_guard<std::mutex> lock(windowsMutex);
    headlessWindows.erase(window);
}

bool GetWindowClientRect(platform::NativeWindow window, Rect* rect) {
    if (window == 0 || rect == nullptr) {
        return false;
    }
    if (GetBackend() == Backend::Headless) {
        // Held until the rectangle is copied out, as another thread may erase the entry.
        std::lock_guard<std::mutex> lock(windowsMutex);
        const auto found = headlessWindows.find(window);
        if (found == headlessWindows.end()) {
            return false;
        }
        *rect = found->second;
        return true;
    }
    return NativeWindowClientRect(window, rect);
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
