// picture_turn_bench [--frames N] [--write-photos DIR] [count] [WxH ...]
//
// Frame times of the picture background across a change of picture, with the user's pictures
// loaded all at once before the first frame, and listed (decoded as the cross-fade comes to
// them, the next one beside the render thread). For each size, on a headless device: the time
// from the start of the loading to the first frame that can be drawn, then N frames (default
// 300) from near the end of a fade, through the turn to the next pair: the median, the 90th
// percentile and the slowest frame away from the turn, and the slowest of the frames from 10
// before the turn to 5 after it (the next pair's work is done there). The first 5 frames after
// the jump to the fade's end are left out: the jump itself redraws the background whole. A
// frame clears, draws the background and presents; the blobs are left out, so what the
// pictures cost stands out.
//
// --write-photos DIR writes the photos (default 21 of 4000 x 3000) into DIR and ends: the
// saver's own start is measured with them by picture_start.sh.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "blobs/picture_fade.h"
#include "blobs/user_textures.h"
#include "gfx/gfx.h"
#include "photos.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
    device->SetRenderState(gfx::RS_LIGHTING, 0);
    device->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    device->SetRenderState(gfx::RS_ZENABLE, 0);
    for (gfx::SamplerState f : {gfx::SAMP_MINFILTER, gfx::SAMP_MAGFILTER, gfx::SAMP_MIPFILTER}) {
        device->SetSamplerState(0, f, gfx::TEXF_NONE);
    }
    return device;
}

double Frame(gfx::Device* device, const gfx::Rect& client) {
    const auto start = Clock::now();
    device->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    DrawPictureBackground(device, client);
    device->EndScene();
    device->Present(nullptr, nullptr, 0, nullptr);
    return MsSince(start);
}

struct Figures {
    double firstFrameMs = 0;  // from the start of the loading to the end of the first frame
    double medianMs = 0, p90Ms = 0, slowestMs = 0, turnMs = 0;
};

// `listed`: SetPictures; otherwise AddTexture for each, before the first frame.
Figures Measure(gfx::Device* device, const gfx::Rect& client, const std::vector<std::string>& paths,
                bool listed, int frames) {
    UserTextures& set = UserTextures::Instance();
    set.RemoveAll();
    set.SetDevice(device);
    PictureFade() = PictureFadeState{};
    Figures f;
    const auto start = Clock::now();
    if (listed) {
        set.SetPictures(paths);
    } else {
        for (const std::string& path : paths) {
            set.AddTexture(path);
        }
    }
    Frame(device, client);
    f.firstFrameMs = MsSince(start);
    if (listed) {
        // As in the saver: the fade runs while the next picture is decoded beside it.
        while (set.GetStream().HeldTextures() < 3 || PictureFade().fade == 0.0f) {
            Frame(device, client);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Some 20 frames before the turn, less the 5 that settle after the jump.
    PictureFade().fade = 0.98f;
    for (int i = 0; i < 5; ++i) {
        Frame(device, client);
    }
    std::vector<double> times, away;
    int turn = -1;
    for (int i = 0; i < frames; ++i) {
        const uint32_t before = PictureFade().currentPicture;
        times.push_back(Frame(device, client));
        if (turn < 0 && PictureFade().currentPicture != before) {
            turn = i;
        }
    }
    for (int i = 0; i < frames; ++i) {
        if (turn >= 0 && i >= turn - 10 && i < turn + 5) {
            f.turnMs = std::max(f.turnMs, times[static_cast<size_t>(i)]);
        } else {
            away.push_back(times[static_cast<size_t>(i)]);
        }
    }
    std::sort(away.begin(), away.end());
    f.medianMs = away[away.size() / 2];
    f.p90Ms = away[away.size() * 9 / 10];
    f.slowestMs = away.back();
    set.RemoveAll();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    int count = 21;
    std::string photosDir;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(50, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--write-photos") == 0 && i + 1 < argc) {
            photosDir = argv[++i];
        } else if (std::sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            sizes.emplace_back(w, h);
        } else if (std::atoi(argv[i]) > 1) {
            count = std::atoi(argv[i]);
        } else {
            std::fprintf(stderr,
                         "usage: picture_turn_bench [--frames N] [--write-photos DIR] [count] "
                         "[WxH ...]\n");
            return 2;
        }
    }
    if (!photosDir.empty()) {
        std::filesystem::create_directories(photosDir);
        WritePhotos(photosDir, count, 4000, 3000);
        return 0;
    }
    if (sizes.empty()) {
        sizes = {{1920, 1080}, {3840, 2160}};
    }
    char pattern[] = "/tmp/picture_turn_bench_XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::vector<std::string> paths = WritePhotos(dir, count, 4000, 3000);

    gfx::SetBackend(gfx::Backend::Headless);
    gfx::Direct3D* direct3d = gfx::Direct3DCreate9(gfx::SDK_VERSION);
    std::printf(
        "%d photos of 4000 x 3000; %d frames from near the end of a fade, through the "
        "turn; ms\n",
        count, frames);
    std::printf("%-11s %-8s %12s %8s %8s %8s %16s\n", "size", "pictures", "first frame", "median",
                "p90", "slowest", "turn (-10 to +5)");
    for (const auto& [w, h] : sizes) {
        const platform::NativeWindow window = gfx::CreateHeadlessWindow(w, h);
        gfx::Device* device = direct3d ? MakeDevice(direct3d, window) : nullptr;
        if (device == nullptr) {
            std::fprintf(stderr, "no headless device\n");
            return 1;
        }
        const gfx::Rect client{0, 0, w, h};
        for (bool listed : {false, true}) {
            const Figures f = Measure(device, client, paths, listed, frames);
            char size[24];
            std::snprintf(size, sizeof size, "%dx%d", w, h);
            std::printf("%-11s %-8s %12.1f %8.2f %8.2f %8.2f %16.2f\n", size,
                        listed ? "listed" : "at once", f.firstFrameMs, f.medianMs, f.p90Ms,
                        f.slowestMs, f.turnMs);
        }
        gfx::SafeRelease(device);
        gfx::DestroyHeadlessWindow(window);
    }
    gfx::SafeRelease(direct3d);
    std::filesystem::remove_all(dir);
    return 0;
}
