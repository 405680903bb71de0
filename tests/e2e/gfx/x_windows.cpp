/*
 * Keeps one Xlib connection for the whole test program and makes, reads and destroys its windows
 * over it. OpenTestDisplay has to succeed before any window call, and CloseTestDisplay, harmless
 * when nothing is open, comes last.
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
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    // Selecting StructureNotifyMask before mapping ensures that this event arrives; other events
    // are discarded until it does.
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
    // Has the server process this connection's earlier requests first; drawing sent over another
    // connection is not waited for.
    XSync(display, False);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0xDEAD;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

void TestScreenSize(int* width, int* height) {
    const int screen = DefaultScreen(display);
    *width = DisplayWidth(display, screen);
    *height = DisplayHeight(display, screen);
}

}  // namespace gfx_test
