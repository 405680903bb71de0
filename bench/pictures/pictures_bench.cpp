// Loads a list of large JPEG photos as user pictures on a headless device of screen size,
// the way the saver does at start, and reports the wall time and the peak memory of the
// load. Then the same list decoded at full size, for comparison.
//
// Setup writes the photos (default 21 of 4000 x 3000, 12 megapixels) into a temporary
// folder; the peak memory of the setup is cleared before each measurement.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "blobs/picture_fade.h"
#include "blobs/user_textures.h"
#include "gfx/gfx.h"
#include "photos.h"

namespace {

// Resident set now and its peak since the last reset, in MiB.
struct Memory {
    double rss = 0, peak = 0;
};

// Reads the status file word by word rather than line by line. A field that is never found leaves
// its figure at 0.
Memory ReadMemory() {
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        double kib = 0;
        // The number is read only after its key has matched, so the words of other lines are
        // passed over as keys that match nothing, and so is the trailing "kB". A line "VmRSS:
        // 204800 kB" gives 204800 / 1024 = 200 MiB.
        if (key == "VmRSS:" && status >> kib) {
            m.rss = kib / 1024.0;
        } else if (key == "VmHWM:" && status >> kib) {
            m.peak = kib / 1024.0;
        }
    }
    return m;
}

// CPU seconds (user + system) of the process so far: on a busy machine the wall time
// also counts other processes.
double CpuSeconds() {
    // RUSAGE_SELF adds up all threads of the process, so the difference between two calls can
    // exceed the wall time between them when several threads work at once.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writing 5 to clear_refs makes the kernel set VmHWM back to the current resident size. The
// temporary stream is closed at the end of the statement, so the write has gone out before the
// function returns. A failed write is not reported, and the peak then still includes earlier work.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Both memory figures are MiB relative to the resident size just before the load. heldAfter can be
// negative if the process gives memory back meanwhile.
struct Result {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakAboveStart = 0;
    double heldAfter = 0;
    int loaded = 0;
};

// Calls `load` once for each path and counts those that return true. A failed load still adds its
// time and memory to the totals. The peak is reset before the first reading, so the setup's peak
// does not count as the load's.
template <typename Load>
Result Measure(const std::vector<std::string>& paths, Load load) {
    ResetPeak();
    const Memory before = ReadMemory();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    Result r;
    for (const std::string& path : paths) {
        r.loaded += load(path) ? 1 : 0;
    }
    // Both clocks are read before the status file is, which keeps the cost of parsing it out of
    // the times.
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpuSeconds = CpuSeconds() - cpuStart;
    const Memory after = ReadMemory();
    // Both differences start from the resident size, not from the earlier peak. With 120 MiB
    // before, a peak of 200 and 150 at the end, the peak is +80 and the memory held +30.
    r.peakAboveStart = after.peak - before.rss;
    r.heldAfter = after.rss - before.rss;
    return r;
}

// The averages divide by the number of paths, not by the number loaded: 2.1 s for 21 paths is 100
// ms per picture even if some failed. `count` must not be 0.
void Report(const char* what, const Result& r, size_t count) {
    std::printf(
        "%s: %d/%zu loaded\n  wall %.3f s (%.1f ms per picture), cpu %.3f s (%.1f ms per "
        "picture)\n  peak +%.1f MiB, held afterwards +%.1f MiB\n",
        what, r.loaded, count, r.seconds, 1000.0 * r.seconds / count, r.cpuSeconds,
        1000.0 * r.cpuSeconds / count, r.peakAboveStart, r.heldAfter);
}

// Returns null when the device cannot be created. Otherwise the caller owns the device and
// releases it before destroying the window.
gfx::Device* MakeDevice(gfx::Direct3D* direct3d, platform::NativeWindow window) {
    gfx::Device* device = nullptr;
    gfx::PresentParameters params;
    params.SwapEffect = gfx::SWAPEFFECT_FLIP;
    params.EnableAutoDepthStencil = true;
    params.AutoDepthStencilFormat = gfx::FMT_D16;
    if (!direct3d->CreateDevice(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, window,
                                gfx::CREATE_HARDWARE_VERTEXPROCESSING, &params, &device)) {
        return nullptr;
    }
    // The display window's states.
    device->SetRenderState(gfx::RS_LIGHTING, 0);
    device->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    device->SetRenderState(gfx::RS_ZENABLE, 0);
    for (gfx::SamplerState f : {gfx::SAMP_MINFILTER, gfx::SAMP_MAGFILTER, gfx::SAMP_MIPFILTER}) {
        device->SetSamplerState(0, f, gfx::TEXF_NONE);
    }
    return device;
}

struct FrameCost {
    double medianMs = 0;  // wall time
    double cpuMs = 0;     // mean CPU time of the process, rendering threads included
};

// Cost of a frame that clears, draws the picture background with `pictures` pictures
// (0: none) and presents: `frames` frames after 5 unmeasured ones, the cross-fade's levels
// reaching the kept background as `blending` says, the fade starting at `fade`.
FrameCost BackgroundFrameCost(gfx::Device* device, const gfx::Rect& client, int pictures,
                              const std::vector<std::string>& paths,
                              FadeBlending blending = FadeBlending::Automatic, int frames = 60,
                              float fade = 0.2f) {
    UserTextures& set = UserTextures::Instance();
    // The set is one shared instance, so pictures left from an earlier measurement would be drawn
    // in this one.
    set.RemoveAll();
    set.SetDevice(device);
    set.GetBackground().SetFadeBlending(blending);
    for (int i = 0; i < pictures; ++i) {
        // The index wraps when there are fewer files than pictures: with 2 paths, the third
        // picture is the first file again. `paths` may be empty only when `pictures` is 0.
        set.AddTexture(paths[static_cast<size_t>(i) % paths.size()]);
    }
    // Drawing moves this shared state on, so each measurement sets it anew.
    PictureFade() = PictureFadeState{0, 1, fade};
    std::vector<double> times;
    double cpuStart = 0;
    for (int frame = 0; frame < frames + 5; ++frame) {
        // The CPU clock starts with the first measured frame. With 60 frames the loop runs 65
        // times, and frames 5 to 64 count.
        if (frame == 5) {
            cpuStart = CpuSeconds();
        }
        const auto start = std::chrono::steady_clock::now();
        device->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        DrawPictureBackground(device, client);
        device->EndScene();
        device->Present(nullptr, nullptr, 0, nullptr);
        if (frame >= 5) {
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    FrameCost cost;
    // Worked out before RemoveAll, so that freeing the pictures is not charged to the frames: 0.3
    // s of CPU time over 60 frames is 5 ms each.
    cost.cpuMs = 1000.0 * (CpuSeconds() - cpuStart) / static_cast<double>(times.size());
    set.RemoveAll();
    // The blending mode belongs to the shared background and would otherwise carry over to later
    // users of the set.
    set.GetBackground().SetFadeBlending(FadeBlending::Automatic);
    std::sort(times.begin(), times.end());
    // For an even number of frames this is the upper of the two middle times: index 30 of 60.
    // `frames` must be at least 1.
    cost.medianMs = times[times.size() / 2];
    return cost;
}

void ReportBackgroundFrames(gfx::Direct3D* direct3d, const std::vector<std::string>& paths) {
    std::printf(
        "per-frame cost of the picture background (median wall time and mean CPU time of 60 "
        "frames, headless):\n"
        "  cross-fade drawn: the renderer draws the two tinted quads at each new level;\n"
        "  on the processor: the blend worked out over copies of the two pictures (what a\n"
        "  software renderer uses); whole fade: 1005 frames from fade 0, the pair turning to a\n"
        "  new picture at the end (its copy made then), on the processor\n");
    const int sizes[3][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto& size : sizes) {
        const platform::NativeWindow window = gfx::CreateHeadlessWindow(size[0], size[1]);
        gfx::Device* device = MakeDevice(direct3d, window);
        if (device == nullptr) {
            std::fprintf(stderr, "no headless device\n");
            std::exit(1);
        }
        const gfx::Rect client{0, 0, size[0], size[1]};
        // Clearing and presenting alone, the base against which the other figures are read.
        const FrameCost none = BackgroundFrameCost(device, client, 0, paths);
        const FrameCost one = BackgroundFrameCost(device, client, 1, paths);
        const FrameCost drawn = BackgroundFrameCost(device, client, 2, paths, FadeBlending::Draws);
        const FrameCost blended =
            BackgroundFrameCost(device, client, 2, paths, FadeBlending::Processor);
        // Three pictures, so that the turn has one to bring in that was not in the first pair.
        // Only the CPU mean of this run is printed: a median would hide the few costly frames at
        // the turn.
        const FrameCost whole =
            BackgroundFrameCost(device, client, 3, paths, FadeBlending::Processor, 1000, 0.0f);
        std::printf(
            "  %4d x %4d: clear+present %.2f ms (cpu %.2f), one picture %.2f ms (cpu %.2f), "
            "cross-fade drawn %.2f ms (cpu %.2f), on the processor %.2f ms (cpu %.2f), whole "
            "fade cpu %.2f\n",
            size[0], size[1], none.medianMs, none.cpuMs, one.medianMs, one.cpuMs, drawn.medianMs,
            drawn.cpuMs, blended.medianMs, blended.cpuMs, whole.cpuMs);
        gfx::SafeRelease(device);
        gfx::DestroyHeadlessWindow(window);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 21;
    const int width = argc > 2 ? std::atoi(argv[2]) : 4000;
    const int height = argc > 3 ? std::atoi(argv[3]) : 3000;
    const int clientWidth = argc > 4 ? std::atoi(argv[4]) : 1920;
    const int clientHeight = argc > 5 ? std::atoi(argv[5]) : 1080;

    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/pictures_bench_XXXXXX";
    const std::string dir = mkdtemp(pattern);
    std::printf("writing %d JPEG photos of %d x %d (%.1f megapixels) ...\n", count, width, height,
                width * height / 1e6);
    const std::vector<std::string> paths = WritePhotos(dir, count, width, height);
    std::uintmax_t bytes = 0;
    for (const auto& p : paths) {
        bytes += std::filesystem::file_size(p);
    }
    std::printf("%.1f MiB of JPEG files\n", bytes / 1048576.0);

    gfx::SetBackend(gfx::Backend::Headless);
    const platform::NativeWindow window = gfx::CreateHeadlessWindow(clientWidth, clientHeight);
    gfx::Direct3D* direct3d = gfx::Direct3DCreate9(gfx::SDK_VERSION);
    // A null direct3d gives a null device, so the one check below covers both failures.
    gfx::Device* device = direct3d != nullptr ? MakeDevice(direct3d, window) : nullptr;
    if (device == nullptr) {
        std::fprintf(stderr, "no headless device\n");
        return 1;
    }
    std::printf("client area %d x %d\n", clientWidth, clientHeight);

    UserTextures& set = UserTextures::Instance();
    set.SetDevice(device);
    const Result atClient =
        Measure(paths, [&](const std::string& path) { return set.AddTexture(path); });
    Report("UserTextures::AddTexture (client size)", atClient, paths.size());
    // The client-size textures are dropped before the second load, so that the two sets are not
    // held together.
    set.RemoveAll();

    // Keeps the textures alive until Measure has taken its last reading; released inside the
    // lambda, they would be missing from the memory held afterwards.
    std::vector<gfx::Texture*> full;
    const Result atFull = Measure(paths, [&](const std::string& path) {
        gfx::Texture* texture = nullptr;
        const bool ok = gfx::CreateTextureFromFileEx(
            device, path, gfx::DEFAULT, gfx::DEFAULT, 1, 0, gfx::FMT_UNKNOWN, gfx::POOL_DEFAULT,
            gfx::DEFAULT, gfx::DEFAULT, 0, nullptr, &texture);
        if (ok) {
            full.push_back(texture);
        }
        return ok;
    });
    Report("full-size decoding, for comparison", atFull, paths.size());
    for (gfx::Texture*& t : full) {
        gfx::SafeRelease(t);
    }

    gfx::SafeRelease(device);
    gfx::DestroyHeadlessWindow(window);
    // Makes its own window and device for each size, but still uses direct3d and the photo files,
    // so both are given up only after it.
    ReportBackgroundFrames(direct3d, paths);
    gfx::SafeRelease(direct3d);
    std::filesystem::remove_all(dir);
    return 0;
}
