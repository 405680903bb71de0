// The floor of a frame: what a clear of colour and depth plus a present costs, in ms per
// frame, at the sizes the screen saver meets. Headless always; in an X window too when
// $DISPLAY is set (run it under Xvfb for the software figures).
//
//   gfx_floor_bench [frames] [--window-surface]
//
// --window-surface presents X11 frames through the EGL window surface instead of the
// shared-memory image, for comparison.

#include <X11/Xlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace {

// CPU time of this process (all its threads, so llvmpipe's too) in ms.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Size {
    int width, height;
};

// Median and mean wall ms per frame of `frames` clear + present cycles after a short warm-up,
// and this process's CPU ms per frame. A present under Xvfb also costs the server's time,
// which the wall time shows and the CPU time does not.
bool Measure(platform::NativeWindow window, int frames, double* median, double* mean, double* cpu) {
    gfx::Direct3D* d3d = gfx::Direct3DCreate9(gfx::SDK_VERSION);
    if (d3d == nullptr) {
        return false;
    }
    gfx::PresentParameters pp;
    pp.SwapEffect = gfx::SWAPEFFECT_FLIP;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = gfx::FMT_D16;
    gfx::Device* device = nullptr;
    if (!d3d->CreateDevice(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, window,
                           gfx::CREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)) {
        d3d->Release();
        return false;
    }
    std::vector<double> times;
    double cpuStart = 0;
    for (int i = -10; i < frames; ++i) {
        if (i == 0) {
            cpuStart = CpuMs();
        }
        const auto start = std::chrono::steady_clock::now();
        device->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->EndScene();
        device->Present(nullptr, nullptr, 0, nullptr);
        const auto end = std::chrono::steady_clock::now();
        if (i >= 0) {
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    *cpu = (CpuMs() - cpuStart) / frames;
    device->Release();
    d3d->Release();
    double sum = 0;
    for (double t : times)
        sum += t;
    *mean = sum / times.size();
    std::sort(times.begin(), times.end());
    *median = times[times.size() / 2];
    return true;
}

platform::NativeWindow MakeXWindow(Display* display, int width, int height) {
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height,
                                        0, 0, BlackPixel(display, screen));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    if (argc > 2 && std::string(argv[2]) == "--window-surface") {
        gfx::CapLimits limits;
        limits.noOffScreenCopy = true;
        gfx::SetCapLimits(limits);
    }
    const Size sizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
    std::printf("clear + present, ms per frame over %d frames: wall median / wall mean / cpu\n",
                frames);

    gfx::SetBackend(gfx::Backend::Headless);
    for (const Size& size : sizes) {
        const platform::NativeWindow window = gfx::CreateHeadlessWindow(size.width, size.height);
        double median = 0, mean = 0, cpu = 0;
        if (Measure(window, frames, &median, &mean, &cpu)) {
            std::printf("headless %4dx%-4d  %7.3f / %7.3f / %7.3f\n", size.width, size.height,
                        median, mean, cpu);
        } else {
            std::printf("headless %4dx%-4d  no device\n", size.width, size.height);
        }
        gfx::DestroyHeadlessWindow(window);
    }

    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        std::printf("x11: no display\n");
        return 0;
    }
    gfx::SetBackend(gfx::Backend::NativeWindows);
    for (const Size& size : sizes) {
        const platform::NativeWindow window = MakeXWindow(display, size.width, size.height);
        double median = 0, mean = 0, cpu = 0;
        if (Measure(window, frames, &median, &mean, &cpu)) {
            std::printf("x11      %4dx%-4d  %7.3f / %7.3f / %7.3f\n", size.width, size.height,
                        median, mean, cpu);
        } else {
            std::printf("x11      %4dx%-4d  no device\n", size.width, size.height);
        }
        XDestroyWindow(display, window);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
