// frame_bench [--headless] [--x11] [--paced] [--whole-frames] [--frames N] [--scheme N]
//             [--size N] [--seed N] [WxH ...]
//
// For each size and display (headless EGL, and the X display of $DISPLAY when there is
// one), builds the scene as the screen saver does (device, logo, camera, effect with the
// default settings), then on a thread of its own, as the render thread does:
//   - the time from the thread's start to the end of its 20th frame (the start-up test
//     fails a machine where this exceeds one second), the first frames drawn measuring;
//   - the median time of a whole RenderFrame over the following frames;
//   - the floor: the median time of a frame that only clears and presents.
// Prints one line per size and display. The blobs start as the screen saver starts them,
// from the clock's seconds, or from --seed so that runs can be compared. --size is the
// settings' blob size (1 to 100, default 90). Frames clear and present only what changes, as
// the saver's do; --whole-frames clears and presents every frame whole, as before.

#include <X11/Xlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "blobs/blobs_effect.h"
#include "blobs/camera.h"
#include "blobs/frame.h"
#include "blobs/frame_damage.h"
#include "blobs/scene_view.h"
#include "build_config.h"
#include "gfx/drawing_threads.h"
#include "gfx/gfx.h"
#include "resources/zip_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time of the whole process (every llvmpipe thread), in milliseconds: steadier
// than the wall clock on a machine that is busy with other work.
double ProcessCpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Result {
    bool ok = false;
    double toTwentieth = 0, frame = 0, floor = 0;
    double frameCpu = 0;  // mean processor time per frame
    double first = 0;     // the first frame, which also compiles the shaders' code
};

// An X window of the given size, mapped, for the X11 runs.
struct XWindow {
    Display* display = nullptr;
    ::Window window = 0;
    bool Open(int width, int height) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return false;
        }
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display, window);
        XSync(display, False);
        return true;
    }
    ~XWindow() {
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
};

bool g_wholeFrames = false;  // --whole-frames

Result Run(bool headless, int width, int height, int frames, int scheme, float blobScale, long seed,
           bool paced) {
    Result result;
    gfx::SetBackend(headless ? gfx::Backend::Headless : gfx::Backend::NativeWindows);
    XWindow xwindow;
    platform::NativeWindow window = 0;
    if (headless) {
        window = gfx::CreateHeadlessWindow(width, height);
    } else if (xwindow.Open(width, height)) {
        window = xwindow.window;
    }
    if (window == 0) {
        return result;
    }

    // Drawing threads as the saver chooses them for this size (LP_NUM_THREADS overrides).
    gfx::ChooseSoftwareDrawingThreads(static_cast<unsigned>(width), static_cast<unsigned>(height));
    gfx::Direct3D* direct3d = gfx::Direct3DCreate9(gfx::SDK_VERSION);
    gfx::Device* device = nullptr;
    gfx::PresentParameters params;
    params.SwapEffect = gfx::SWAPEFFECT_FLIP;
    params.EnableAutoDepthStencil = true;
    params.AutoDepthStencilFormat = gfx::FMT_D16;
    // Frames as fast as they come: the cost of a frame, not the display's pace (--paced: as
    // the saver presents them).
    params.PresentationInterval =
        paced ? gfx::PRESENT_INTERVAL_DEFAULT : gfx::PRESENT_INTERVAL_IMMEDIATE;
    if (direct3d == nullptr ||
        !direct3d->CreateDevice(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, window,
                                gfx::CREATE_HARDWARE_VERTEXPROCESSING, &params, &device)) {
        gfx::SafeRelease(direct3d);
        return result;
    }
    device->SetRenderState(gfx::RS_LIGHTING, false);
    device->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    device->SetRenderState(gfx::RS_ZENABLE, false);

    SceneView view;
    Camera camera;
    BlobsEffect effect;
    FrameDamage damage;
    view.damage = device->KeepsBackBuffer() && !g_wholeFrames ? &damage : nullptr;
    view.device = device;
    view.camera = &camera;
    view.effect = &effect;
    view.clientRect = gfx::Rect{0, 0, width, height};
    {
        WorkSpace::ZipReader& reader = WorkSpace::ZipReader::Instance();
        WorkSpace::ZipReader::ReadUnit unit(reader);
        uint32_t size = 0;
        if (const uint8_t* bytes = reader.ReadEntry("Resource/logo.png", size)) {
            gfx::CreateTextureFromFileInMemoryEx(device, bytes, size, 0, 0, 1, 0, gfx::FMT_UNKNOWN,
                                                 gfx::POOL_DEFAULT, gfx::DEFAULT, gfx::DEFAULT, 0,
                                                 &view.logoInfo, &view.logoTexture);
        }
    }
    effect.simulation.speedDivisor = 41000.0f;  // the default settings
    effect.blobScale = blobScale;
    effect.schemeIndex = scheme;
    SetupCamera(camera, width, height, kCameraNear, kCameraFar);
    if (effect.InitEffect(device, &camera, 0, 0, width, height)) {
        if (seed >= 0) {
            BlobRandom random(static_cast<uint32_t>(seed));
            InitBlobs(effect.simulation, [&random] { return random.Next(); });
        }
        // As Window::InitScene: the first frame's code and memory before the thread starts.
        WarmUpFrame(view);
        device->ReleaseCurrent();
        std::thread thread([&] {
            const Clock::time_point start = Clock::now();
            std::vector<double> times;
            double cpuStart = 0;
            for (int i = 0; i < 20 + frames; ++i) {
                if (i == 20) {
                    cpuStart = ProcessCpuMilliseconds();
                }
                const Clock::time_point begin = Clock::now();
                RenderFrame(view, i < 20);
                const Clock::time_point end = Clock::now();
                if (i == 0) {
                    result.first = Milliseconds(begin, end);
                }
                if (i == 19) {
                    result.toTwentieth = Milliseconds(start, end);
                } else if (i >= 20) {
                    times.push_back(Milliseconds(begin, end));
                }
            }
            result.frame = Median(times);
            result.frameCpu = (ProcessCpuMilliseconds() - cpuStart) / frames;

            times.clear();
            for (int i = 0; i < frames; ++i) {
                const Clock::time_point begin = Clock::now();
                device->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0, 1.0f, 0);
                device->BeginScene();
                device->EndScene();
                device->Present(nullptr, nullptr, 0, nullptr);
                times.push_back(Milliseconds(begin, Clock::now()));
            }
            result.floor = Median(times);
            device->ReleaseCurrent();
        });
        thread.join();
        result.ok = true;
    }
    effect.ReleaseEffect();
    gfx::SafeRelease(view.logoTexture);
    gfx::SafeRelease(device);
    gfx::SafeRelease(direct3d);
    if (headless) {
        gfx::DestroyHeadlessWindow(window);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 60;
    int scheme = 0;
    int blobSize = 90;
    long seed = -1;
    bool headless = false, x11 = false, paced = false;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--scheme") == 0 && i + 1 < argc) {
            scheme = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            blobSize = std::clamp(std::atoi(argv[++i]), 1, 100);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::max(0L, std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--paced") == 0) {
            paced = true;
        } else if (std::strcmp(argv[i], "--x11") == 0) {
            x11 = true;
        } else if (std::strcmp(argv[i], "--whole-frames") == 0) {
            g_wholeFrames = true;
        } else if (std::sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            sizes.emplace_back(w, h);
        } else {
            std::fprintf(
                stderr,
                "usage: frame_bench [--headless] [--x11] [--paced] [--whole-frames] [--frames N] "
                "[--scheme N] [--size N] [--seed N] [WIDTHxHEIGHT ...]\n");
            return 2;
        }
    }
    if (!headless && !x11) {
        headless = true;
        x11 = std::getenv("DISPLAY") != nullptr;
    }
    if (sizes.empty()) {
        sizes = {{640, 480}, {1280, 720}, {1920, 1080}};
    }
    // BLOBS_BENCH_ARCHIVE measures another archive (an effect being tried) with this program.
    const char* archiveOverride = std::getenv("BLOBS_BENCH_ARCHIVE");
    const std::string archive = archiveOverride != nullptr && *archiveOverride != '\0'
                                    ? std::string(archiveOverride)
                                    : std::string(BLOBS_PRODUCT_DIR) + "/DRVResource.dat";
    if (!WorkSpace::ZipReader::Instance().Open(archive, BLOBS_ARCHIVE_PASSWORD)) {
        std::fprintf(stderr, "frame_bench: cannot open %s\n", archive.c_str());
        return 1;
    }

    std::printf("%-9s %-10s %16s %14s %10s %16s %18s\n", "display", "size", "RenderFrame ms",
                "cpu ms/frame", "floor ms", "first frame ms", "20th frame end ms");
    for (int pass = 0; pass < 2; ++pass) {
        const bool runHeadless = pass == 0;
        if ((runHeadless && !headless) || (!runHeadless && !x11)) {
            continue;
        }
        for (auto [w, h] : sizes) {
            const Result r = Run(runHeadless, w, h, frames, scheme,
                                 static_cast<float>(blobSize) / 100.0f, seed, paced);
            char size[32];
            std::snprintf(size, sizeof size, "%dx%d", w, h);
            if (!r.ok) {
                std::printf("%-9s %-10s %16s\n", runHeadless ? "headless" : "x11", size, "failed");
                continue;
            }
            std::printf("%-9s %-10s %16.2f %14.2f %10.2f %16.1f %18.1f\n",
                        runHeadless ? "headless" : "x11", size, r.frame, r.frameCpu, r.floor,
                        r.first, r.toTwentieth);
            std::fflush(stdout);
        }
    }
    return 0;
}
