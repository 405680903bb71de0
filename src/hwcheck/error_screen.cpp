#include "hwcheck/error_screen.h"

#include <X11/Xlib.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "hwcheck/error_screen_loop.h"
#include "resources/archive_picture.h"
#include "resources/languages.h"
#include "resources/resources.h"
#include "resources/zip_reader.h"

namespace {

// The time of the last redraw, kept for the whole process.
double lastErrorScreenRedraw = 0.0;

// Errors on the error screen's own connection (the window destroyed under it, for one) are
// ignored; errors on other connections go to the handler that was there before.
std::atomic<Display*> errorScreenDisplay{nullptr};
XErrorHandler previousErrorHandler = nullptr;

int IgnoreErrorScreenErrors(Display* display, XErrorEvent* event) {
    if (display == errorScreenDisplay.load() || previousErrorHandler == nullptr) {
        return 0;
    }
    return previousErrorHandler(display, event);
}

// The render thread's own X connection, with errors on it ignored while it is open.
class ErrorScreenConnection {
  public:
    ErrorScreenConnection() : display_(XOpenDisplay(nullptr)) {
        if (display_ != nullptr) {
            errorScreenDisplay.store(display_);
            previousErrorHandler = XSetErrorHandler(IgnoreErrorScreenErrors);
        }
    }
    ~ErrorScreenConnection() {
        if (display_ == nullptr) {
            return;
        }
        if (cairoDevice_ != nullptr) {
            // cairo's own resources on this connection go while the connection still works.
            cairo_device_finish(cairoDevice_);
            cairo_device_destroy(cairoDevice_);
        }
        XSync(display_, False);  // errors of the last requests still meet our handler
        const XErrorHandler current = XSetErrorHandler(previousErrorHandler);
        if (current != IgnoreErrorScreenErrors) {
            XSetErrorHandler(current);  // someone replaced ours meanwhile: keep theirs
        }
        errorScreenDisplay.store(nullptr);
        XCloseDisplay(display_);
    }
    ErrorScreenConnection(const ErrorScreenConnection&) = delete;
    ErrorScreenConnection& operator=(const ErrorScreenConnection&) = delete;

    Display* Get() const { return display_; }

    // Remembers the cairo device behind a surface on this connection, to finish it before
    // the connection closes.
    void KeepCairoDevice(const canvas::Surface& surface) {
        if (cairoDevice_ == nullptr && surface.IsOk()) {
            cairo_device_t* device = cairo_surface_get_device(cairo_get_target(surface.Native()));
            if (device != nullptr) {
                cairoDevice_ = cairo_device_reference(device);
            }
        }
    }

  private:
    Display* display_;
    cairo_device_t* cairoDevice_ = nullptr;
};

}  // namespace

void ShowErrorScreen(platform::NativeWindow window, const std::atomic<bool>& stop,
                     const std::function<double()>& now) {
    ErrorScreenConnection connection;
    Display* display = connection.Get();

    ErrorScreenInputs inputs;
    XWindowAttributes attributes;
    if (display != nullptr && window != 0 && XGetWindowAttributes(display, window, &attributes)) {
        inputs.width = static_cast<float>(attributes.width);
        inputs.height = static_cast<float>(attributes.height);
    }
    inputs.readLanguage = [](std::uint32_t& language) {
        return ReadMachineDword(WorkSpace::Translate::kLanguageKey,
                                WorkSpace::Translate::kLanguageValueName, language);
    };
    inputs.loadPicture = [](const char* name) {
        return LoadArchivePicture(name, &WorkSpace::ZipReader::Instance());
    };
    inputs.createWindowSurface = [&connection, display, window] {
        canvas::Surface surface = canvas::Surface::ForWindow(display, window);
        connection.KeepCairoDevice(surface);
        return surface;
    };
    inputs.now = now;
    inputs.sleep = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    if (display != nullptr && window != 0) {
        // Exposes tell when the window was painted over; only this connection sees them.
        XSelectInput(display, window, ExposureMask);
        inputs.windowDamaged = [display] {
            bool damaged = false;
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                damaged = damaged || event.type == Expose;
            }
            return damaged;
        };
    }
    inputs.stop = &stop;
    inputs.lastRedrawTime = &lastErrorScreenRedraw;
    RunErrorScreen(inputs);
}
