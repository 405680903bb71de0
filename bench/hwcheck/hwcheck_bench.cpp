// Cost of the hardware check (a PCI ids lookup in the installed database) and of one error
// screen redraw (compose off screen, copy to the window) at common window sizes.
//
//   build/bench/hwcheck/hwcheck_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <memory>
#include <string>

#include "hwcheck/check_hardware.h"
#include "hwcheck/error_screen_loop.h"

namespace {

const std::string kFixtures = BLOBS_SOURCE_DIR "/tests/unit/platform/linux/fixtures";

// A GeForce FX 5200 (10de:0301), looked up in the installed database when there is one.
void BM_CheckHardware(benchmark::State& state) {
    setenv("BLOBS_SYSFS_ROOT", (kFixtures + "/adapters/geforce-fx-5200").c_str(), 1);
    setenv("BLOBS_REGISTRY_FILE", (kFixtures + "/registry/acceleration-absent").c_str(), 1);
    unsetenv("BLOBS_PCI_IDS");
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckHardware());
    }
}
BENCHMARK(BM_CheckHardware)->Unit(benchmark::kMicrosecond);

std::unique_ptr<canvas::Bitmap> Solid(int width, int height, canvas::Argb color) {
    auto bitmap = std::make_unique<canvas::Bitmap>(canvas::Bitmap::Create(width, height));
    canvas::Surface::ForBitmap(*bitmap).Clear(color);
    return bitmap;
}

// `range(0)` x `range(1)` window; each iteration is one run of the error screen with
// kRedrawsPerRun redraws (the clock always moves on by more than the redraw spacing), so the
// items per second are redraws per second, the loading of the pictures included.
constexpr int kRedrawsPerRun = 20;

void BM_ErrorScreenRedraw(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    canvas::Bitmap window = canvas::Bitmap::Create(width, height);
    std::atomic<bool> stop{false};
    double lastRedraw = 0.0;
    double clock = 0.0;
    int left = 0;

    ErrorScreenInputs inputs;
    inputs.width = static_cast<float>(width);
    inputs.height = static_cast<float>(height);
    inputs.readLanguage = [](std::uint32_t& language) {
        language = 0;
        return true;
    };
    inputs.loadPicture = [](const char* name) {
        return std::string(name) == "Resource/logo.png" ? Solid(160, 40, 0x8000FF00u)
                                                        : Solid(800, 600, 0xFF203040u);
    };
    inputs.createWindowSurface = [&window] { return canvas::Surface::ForBitmap(window); };
    inputs.now = [&] {
        if (--left <= 0) {
            stop = true;
        }
        clock += 0.02;
        return clock;
    };
    inputs.stop = &stop;
    inputs.lastRedrawTime = &lastRedraw;

    for (auto _ : state) {
        stop = false;
        left = kRedrawsPerRun;
        RunErrorScreen(inputs);
    }
    state.SetItemsProcessed(state.iterations() * kRedrawsPerRun);
}
BENCHMARK(BM_ErrorScreenRedraw)
    ->Args({640, 480})
    ->Args({1024, 768})
    ->Args({1920, 1080})
    ->Args({152, 112})
    ->Unit(benchmark::kMillisecond);

}  // namespace
