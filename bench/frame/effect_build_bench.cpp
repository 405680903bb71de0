// The start-up cost of the blob effect: BlobsEffect::InitEffect as the saver runs it once per
// device (compiling "Resource/Effect.fx", the footprint, the cube map, the targets), and the
// compilation of the effect source alone, on a headless device.
//
//   build/bench/frame/effect_build_bench
//   MESA_SHADER_CACHE_DISABLE=true build/bench/frame/effect_build_bench   # a cold start
//
// Mesa keeps compiled shaders in a cache on disk, so a saver started again finds most of the
// work done; without the cache every start compiles every program of the effect.

#include <benchmark/benchmark.h>

#include <string>

#include "blobs/blobs_effect.h"
#include "blobs/camera.h"
#include "build_config.h"
#include "gfx/gfx.h"
#include "resources/zip_reader.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A headless device of the frame's size, and the product archive opened, for one run of a
// benchmark (released while its context is still current on this thread).
struct Fixture {
    platform::NativeWindow window = 0;
    gfx::Direct3D* direct3d = nullptr;
    gfx::Device* device = nullptr;

    Fixture() {
        gfx::SetBackend(gfx::Backend::Headless);
        WorkSpace::ZipReader& reader = WorkSpace::ZipReader::Instance();
        if (!reader.IsOpen()) {
            reader.Open(std::string(BLOBS_PRODUCT_DIR) + "/DRVResource.dat",
                        BLOBS_ARCHIVE_PASSWORD);
        }
        window = gfx::CreateHeadlessWindow(kWidth, kHeight);
        direct3d = gfx::Direct3DCreate9(gfx::SDK_VERSION);
        gfx::PresentParameters params;
        params.SwapEffect = gfx::SWAPEFFECT_FLIP;
        params.EnableAutoDepthStencil = true;
        params.AutoDepthStencilFormat = gfx::FMT_D16;
        if (direct3d == nullptr ||
            !direct3d->CreateDevice(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, window,
                                    gfx::CREATE_HARDWARE_VERTEXPROCESSING, &params, &device)) {
            device = nullptr;
        }
    }
    ~Fixture() {
        gfx::SafeRelease(device);
        gfx::SafeRelease(direct3d);
        gfx::DestroyHeadlessWindow(window);
    }
};

void BM_InitEffect(benchmark::State& state) {
    Fixture fixture;
    if (fixture.device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    Camera camera;
    SetupCamera(camera, kWidth, kHeight, kCameraNear, kCameraFar);
    BlobsEffect effect;
    effect.blobScale = 0.9f;  // the default settings
    for (auto _ : state) {
        if (!effect.InitEffect(fixture.device, &camera, 0, 0, kWidth, kHeight)) {
            state.SkipWithError("the effect does not build");
            break;
        }
        effect.ReleaseEffect();
    }
}
BENCHMARK(BM_InitEffect)->Unit(benchmark::kMillisecond);

void BM_CompileEffectSource(benchmark::State& state) {
    Fixture fixture;
    WorkSpace::ZipReader& reader = WorkSpace::ZipReader::Instance();
    std::string source;
    {
        WorkSpace::ZipReader::ReadUnit unit(reader);
        uint32_t size = 0;
        if (const uint8_t* bytes = reader.ReadEntry("Resource/Effect.fx", size)) {
            source.assign(reinterpret_cast<const char*>(bytes), size);
            reader.FreeEntry();
        }
    }
    if (fixture.device == nullptr || source.empty()) {
        state.SkipWithError("no device or no effect source");
        return;
    }
    for (auto _ : state) {
        gfx::Effect* effect = nullptr;
        if (!gfx::CreateEffect(fixture.device, source.data(), source.size(), 0, &effect)) {
            state.SkipWithError("the effect does not compile");
            break;
        }
        effect->Release();
    }
}
BENCHMARK(BM_CompileEffectSource)->Unit(benchmark::kMillisecond);

}  // namespace
