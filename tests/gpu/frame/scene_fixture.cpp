/*
 * Gives tests a window, a device, a small logo and the blob effect, then places blobs, draws
 * frames and reads them back. CreateDevice comes first, as Build needs its device and size;
 * PlaceBlobs and Render follow, and ReadBack fills the pixels that Pixel and Covered look at. The
 * log and the archive are set up once per process, by whichever call needs them first. The pointer
 * behind X11TestWindows picks the kind of window and must not change between CreateDevice and
 * Release.
 */
#include "scene_fixture.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "build_config.h"
#include "platform/logger.h"
#include "resources/zip_reader.h"
#include "support/portable_test.h"

namespace {

// The log of this process, in a temporary folder of its own that goes when the process ends
// (the build folder keeps nothing of a test run).
struct ProcessLog {
    const std::filesystem::path folder = test_support::MakeTempFolder("frame_gpu_test_");
    ~ProcessLog() {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the process.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

}  // namespace

std::string TestLogPath() {
    // The folder is made at the first call and removed when statics are destroyed, so every call
    // gives the same path.
    static const ProcessLog log;
    return (log.folder / "frame_gpu_test.log").string();
}

// Returns a reference to the pointer so that a test program can assign it; null means headless
// windows.
const TestWindows*& X11TestWindows() {
    static const TestWindows* windows = nullptr;
    return windows;
}

void PrepareProcess() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    // The log is redirected first, so whatever opening the archive logs lands in the test's own
    // file.
    WorkSpace::Logger::RedirectInstance(TestLogPath());
    WorkSpace::ZipReader::Instance().Open(std::string(BLOBS_PRODUCT_DIR) + "/DRVResource.dat",
                                          BLOBS_ARCHIVE_PASSWORD);
}

bool HeadlessScene::CreateDevice(int w, int h) {
    PrepareProcess();
    width = w;
    height = h;
    const TestWindows* x11 = X11TestWindows();
    gfx::SetBackend(x11 ? gfx::Backend::NativeWindows : gfx::Backend::Headless);
    window = x11 ? x11->map(w, h) : gfx::CreateHeadlessWindow(w, h);
    direct3d = gfx::Direct3DCreate9(gfx::SDK_VERSION);
    // What was made before a failure stays in the members, and Release, which the destructor also
    // calls, frees it.
    if (window == 0 || direct3d == nullptr) {
        return false;
    }
    gfx::PresentParameters params;
    params.SwapEffect = gfx::SWAPEFFECT_FLIP;
    params.Windowed = true;
    params.EnableAutoDepthStencil = true;
    params.AutoDepthStencilFormat = gfx::FMT_D16;
    if (!direct3d->CreateDevice(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, window,
                                gfx::CREATE_HARDWARE_VERTEXPROCESSING, &params, &device)) {
        return false;
    }
    device->SetRenderState(gfx::RS_LIGHTING, false);
    device->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    device->SetRenderState(gfx::RS_ZENABLE, false);

    // A small opaque logo of one colour, so its place is easy to find.
    if (!device->CreateTexture(24, 12, 1, gfx::USAGE_DYNAMIC, gfx::FMT_A8R8G8B8, gfx::POOL_DEFAULT,
                               &logo, nullptr)) {
        return false;
    }
    gfx::LockedRect locked;
    if (!logo->LockRect(0, &locked, nullptr, 0)) {
        return false;
    }
    for (int y = 0; y < 12; ++y) {
        // The pitch counts bytes, so the row offset is added before the cast to 32-bit pixels.
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < 24; ++x) {
            row[x] = 0xFFFF00FFu;  // opaque magenta
        }
    }
    logo->UnlockRect(0);

    // The view points at this object's own camera and effect, so a scene must stay where it is
    // while the view is used.
    view.device = device;
    view.camera = &camera;
    view.effect = &effect;
    view.logoTexture = logo;
    view.logoInfo.Width = 24;
    view.logoInfo.Height = 12;
    view.clientRect = gfx::Rect{0, 0, w, h};
    view.showUserPictures = 0;
    return true;
}

bool HeadlessScene::Build(int scheme, float blobScale) {
    // Releasing first lets a test call Build again on the same device with another scheme or
    // scale.
    effect.ReleaseEffect();
    effect.schemeIndex = scheme;
    effect.blobScale = blobScale;
    effect.simulation.speedDivisor = 41000.0f;
    SetupCamera(camera, width, height, kCameraNear, kCameraFar);
    return effect.InitEffect(device, &camera, 0, 0, width, height);
}

// Goes from the dependent objects to what they rest on: effect and logo, device, Direct3D, and
// last the window. The destructor calls it again after an explicit call, so the window is zeroed
// once destroyed.
void HeadlessScene::Release() {
    effect.ReleaseEffect();
    gfx::SafeRelease(logo);
    gfx::SafeRelease(device);
    gfx::SafeRelease(direct3d);
    if (window != 0) {
        if (X11TestWindows()) {
            X11TestWindows()->destroy(window);
        } else {
            gfx::DestroyHeadlessWindow(window);
        }
        window = 0;
    }
}

void HeadlessScene::PlaceBlobs(const std::vector<std::pair<float, float>>& places) {
    BlobSimulation& sim = effect.simulation;
    for (int b = 0; b < kBlobCount; ++b) {
        // Blobs beyond the list go far to the side, off the screen.
        const bool placed = b < static_cast<int>(places.size());
        const float x = placed ? places[b].first : 50.0f;
        const float y = placed ? places[b].second : 0.0f;
        // Both the simulation's positions and its records are set, as BlobQuad builds the vertices
        // from the records.
        sim.positions[b][0] = x;
        sim.positions[b][1] = y;
        sim.velocities[b][0] = 0.0f;
        sim.velocities[b][1] = 0.0f;
        sim.records[b].x = x;
        sim.records[b].y = y;
    }
}

void HeadlessScene::Render(bool measuring, float turn) {
    // The frame adds one step: with turn 0 the world stays unturned.
    SetRotationAccumulator(turn - 0.005f);
    // The accumulator is set anew for each frame, so turns do not add up from one call to the
    // next.
    RenderFrame(view, measuring);
}

bool HeadlessScene::ReadBack() {
    unsigned w = 0, h = 0;
    // The size must match because Pixel steps through the rows by the scene's width.
    return device->ReadBackBuffer(&pixels, &w, &h) && static_cast<int>(w) == width &&
           static_cast<int>(h) == height;
}

Rgba HeadlessScene::Pixel(int x, int y) const {
    // Needs an earlier ReadBack and does no range check. At width 640, pixel (2, 1) starts at byte
    // (640 + 2) * 4 = 2568.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

bool HeadlessScene::Covered(int x, int y) const {
    const Rgba p = Pixel(x, y);
    return p.r + p.g + p.b > 0;
}

void HeadlessScene::BlobQuad(int blob, float* x0, float* y0, float* x1, float* y1) const {
    BlobVertex vertices[kBlobVertexCount];
    BuildBlobVertices(effect.simulation.records, camera.worldView, camera.projection, width, height,
                      effect.blobScale, vertices);
    // Each blob has six vertices, the first and last at opposite corners; blob 2 starts at vertex
    // 12.
    const BlobVertex* v = &vertices[6 * blob];
    *x0 = v[0].x;
    *y0 = v[0].y;
    *x1 = v[5].x;
    *y1 = v[5].y;
}

std::string HeadlessScene::ArchiveEffectSource() {
    PrepareProcess();
    WorkSpace::ZipReader& reader = WorkSpace::ZipReader::Instance();
    WorkSpace::ZipReader::ReadUnit unit(reader);
    uint32_t size = 0;
    const uint8_t* bytes = reader.ReadEntry("Resource/Effect.fx", size);
    // The bytes are copied into the string while the read unit is still alive.
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

RandomLayout NextRandomLayout(BlobRandom& random) {
    RandomLayout layout;
    for (int b = 0; b < kBlobCount; ++b) {
        // The remainder runs from 0 to 3600, giving -1.8 to 1.8 in steps of 0.001. Drawing x and y
        // in separate statements fixes their order, so one seed gives the same layouts everywhere.
        const float x = (random.Next() % 3601) / 1000.0f - 1.8f;
        const float y = (random.Next() % 3601) / 1000.0f - 1.8f;
        layout.places.emplace_back(x, y);
    }
    // The remainder runs from 0 to 70, so the scale runs from 0.3 to 1.0.
    layout.scale = 0.3f + (random.Next() % 71) / 100.0f;
    layout.turn = (random.Next() % 1000) * 1.0f;
    return layout;
}
