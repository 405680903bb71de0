/*
 * Creates plain X windows and reads their pixels back, all over one Xlib connection held here.
 * OpenTestDisplay must succeed before any other call except CloseTestDisplay, since the rest use
 * the connection unchecked. Xlib buffers requests, so functions that change or read a window
 * synchronise with the server.
 */
#include "x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gfx_test {
namespace {
Display* display = nullptr;
}

bool OpenTestDisplay() {
    display = XOpenDisplay(nullptr);
    return display != nullptr;
}

void CloseTestDisplay() {
    if (display) {
        XCloseDisplay(display);
        display = nullptr;
    }
}

platform::NativeWindow MapTestWindow(int width, int height) {
    const int screen = DefaultScreen(display);
    ::Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height,
                                          0, 0, BlackPixel(display, screen));
    // Selected before mapping, or the MapNotify awaited below could be missed.
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    // XNextEvent flushes the map request and blocks; other events that arrive first are dropped.
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    return window;
}

void DestroyTestWindow(platform::NativeWindow window) {
    XDestroyWindow(display, window);
    XSync(display, False);
}

unsigned long TestWindowPixel(platform::NativeWindow window, int x, int y) {
    XSync(display, False);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0xDEAD;
    }
    // Drops whatever lies above the 24 colour bits: 0xFF20C060 becomes 0x20C060.
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

void TestScreenSize(int* width, int* height) {
    const int screen = DefaultScreen(display);
    *width = DisplayWidth(display, screen);
    *height = DisplayHeight(display, screen);
}

bool TestWindowImage(platform::NativeWindow window, int width, int height,
                     std::vector<uint32_t>* pixels) {
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    pixels->resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            (*pixels)[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    // Frees the pixel data along with the structure.
    XDestroyImage(image);
    return true;
}

void ExposeTestWindow(platform::NativeWindow window) {
    // Changing the background paints nothing by itself; the clear does.
    XSetWindowBackground(display, window, 0xFF0000);
    // Zero width and height reach to the window's far edges, and True asks for Expose events.
    XClearArea(display, window, 0, 0, 0, 0, True);
    XSync(display, False);
}

}  // namespace gfx_test
