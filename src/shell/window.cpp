/*
 * Creates the graphics device for a native window, loads the logo and sets up the camera and the
 * effect, then hands the finished pieces to the drawing code as a SceneView. Create comes first,
 * since Init and InitScene use the device and client rectangle it stores; Release drops what they
 * built. The views point into the single Window instance, so Release must wait until no thread
 * draws with one. A failed step returns false, and what was built before it stays until the next
 * Release.
 */
#include "shell/window.h"

#include <cstdio>
#include <string>

#include "blobs/frame.h"
#include "gfx/drawing_threads.h"
#include "gfx/presentation_path.h"
#include "platform/log_output.h"
#include "platform/logger.h"
#include "resources/zip_reader.h"

namespace {

const std::string kSeparator(84, '=');

// The font the device carries (nothing draws with it).
constexpr int kFontHeight = 14;
constexpr unsigned kFontWeight = 700;
constexpr gfx::Dword kDefaultCharset = 1;
constexpr const char kFontFace[] = "Tahoma Полужирный";

// One entry naming how frames reach the window, at what rate, with how many threads a
// software renderer draws them (`drawingThreads` as ChooseSoftwareDrawingThreads set it; -1:
// the user's choice), and the renderer that chose it. Short words, so that the renderer's name
// (llvmpipe's is 32 characters) fits within the log's 127-character limit.
void LogPresentation(WorkSpace::Logger& log, const gfx::Device::PresentationInfo& info,
                     int drawingThreads) {
    const char* path = info.offScreen                                      ? "off screen"
                       : info.path == gfx::PresentationPath::OffScreenCopy ? "shared memory"
                                                                           : "window surface";
    // The order of the tests matters: off screen wins over pacing, and a rate in Hz is printed for
    // an unpaced window only when it is known.
    char rate[48];
    if (info.offScreen) {
        std::snprintf(rate, sizeof rate, "not paced");
    } else if (info.paced) {
        std::snprintf(rate, sizeof rate, "paced %.2f Hz", info.refreshRate);
    } else if (info.refreshRate > 0.0) {
        std::snprintf(rate, sizeof rate, "swap interval 1, %.2f Hz", info.refreshRate);
    } else {
        std::snprintf(rate, sizeof rate, "swap interval 1");
    }
    // Stays empty for a hardware renderer and for a negative count. Otherwise it brings its own
    // comma, so that 4 gives ", 4 drawing threads" directly after the rate.
    char threads[48] = "";
    if (!gfx::IsSoftwareRenderer(info.renderer)) {
        // A hardware driver draws as it does.
    } else if (drawingThreads == 0) {
        std::snprintf(threads, sizeof threads, ", render thread draws");
    } else if (drawingThreads > 0) {
        std::snprintf(threads, sizeof threads, ", %d drawing threads", drawingThreads);
    }
    log.Write("Window::Create() - Presentation: %s, %s%s; %s", path, rate, threads,
              info.renderer.c_str());
}

}  // namespace

// The language makes the static's initialisation happen once even when two threads arrive
// together; the window thread and the render thread both come here.
Window& Window::Instance() {
    static Window* instance = new Window;  // never destroyed: the process ends without it
    return *instance;
}

bool Window::Create(platform::NativeWindow newWindow) {
    WorkSpace::Logger& log = WorkSpace::Logger::Instance();
    log.Write("%s", kSeparator.c_str());
    // Comes before the window is checked, so a call with an unusable window also leaves no device
    // of an earlier window behind.
    Release();

    gfx::Rect rect;
    if (newWindow == 0 || !gfx::GetWindowClientRect(newWindow, &rect)) {
        return false;
    }
    window = newWindow;
    clientRect = rect;
    log.Write("Window rect: [%d,%d-%d,%d]", clientRect.left, clientRect.top, clientRect.right,
              clientRect.bottom);

    // Before the graphics driver starts: a software rasterizer reads it then.
    const int drawingThreads = gfx::ChooseSoftwareDrawingThreads(
        static_cast<unsigned>(clientRect.right - clientRect.left),
        static_cast<unsigned>(clientRect.bottom - clientRect.top));
    direct3D = gfx::Direct3DCreate9(gfx::SDK_VERSION);
    if (direct3D == nullptr) {
        return false;
    }
    log.Write("Window::Create() - Direct3DCreate9() create successfully");

    // The device is created below with hardware vertex processing, so an adapter that reports no
    // such capability is refused here.
    gfx::Caps caps;
    if (!direct3D->GetDeviceCaps(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, &caps) ||
        caps.VertexProcessingCaps == 0) {
        return false;
    }
    log.Write("Window::Create() - D3DCREATE_HARDWARE_VERTEXPROCESSING");

    gfx::PresentParameters params;  // back buffer of the client size, current format
    params.BackBufferWidth = 0;
    params.BackBufferHeight = 0;
    params.BackBufferFormat = gfx::FMT_UNKNOWN;
    params.BackBufferCount = 0;
    params.MultiSampleType = 0;
    params.SwapEffect = gfx::SWAPEFFECT_FLIP;
    params.hDeviceWindow = 0;
    params.Windowed = true;
    params.EnableAutoDepthStencil = true;
    params.AutoDepthStencilFormat = gfx::FMT_D16;
    params.Flags = 0;
    params.FullScreen_RefreshRateInHz = 0;
    params.PresentationInterval = gfx::PRESENT_INTERVAL_DEFAULT;
    if (!direct3D->CreateDevice(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, window,
                                gfx::CREATE_HARDWARE_VERTEXPROCESSING, &params, &device)) {
        return false;
    }
    log.Write("Window::Create() - CreateDevice successfully");
    // The presentation details come from the finished device, while the thread count had to be
    // chosen before the driver started; this is the first point where both are known.
    LogPresentation(log, device->GetPresentationInfo(), drawingThreads);

    // Starting states: no lighting, both sides of a face drawn, no depth test although the device
    // has a depth buffer.
    device->SetRenderState(gfx::RS_LIGHTING, 0);
    device->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    device->SetRenderState(gfx::RS_ZENABLE, 0);
    device->SetSamplerState(0, gfx::SAMP_MINFILTER, gfx::TEXF_NONE);
    device->SetSamplerState(0, gfx::SAMP_MAGFILTER, gfx::TEXF_NONE);
    device->SetSamplerState(0, gfx::SAMP_MIPFILTER, gfx::TEXF_NONE);

    // Failing here fails Create as a whole, and the saver then goes to the error screen, because
    // the scene is built only after Create returns true.
    if (!gfx::CreateFontW(device, kFontHeight, 0, kFontWeight, 0, false, kDefaultCharset, 0, 0, 0,
                          kFontFace, &font)) {
        return false;
    }
    log.Write("Window::Create() - D3DXCreateFont() successfully");
    log.Write("%s", kSeparator.c_str());
    return true;
}

bool Window::Init() {
    return Init(WorkSpace::ZipReader::Instance());
}

bool Window::Init(WorkSpace::ZipReader& reader) {
    // Lives to the end of the function, so that reading the entry, making the texture from its
    // bytes and freeing it fall within one unit.
    WorkSpace::ZipReader::ReadUnit unit(reader);
    uint32_t size = 0;
    const uint8_t* bytes = reader.ReadEntry("Resource/logo.png", size);
    // Returns before the release below, so a logo loaded earlier survives a failed read.
    if (bytes == nullptr || size == 0) {
        return false;
    }
    // A logo of an earlier call on this device would otherwise be lost.
    gfx::SafeRelease(logoTexture);
    const bool ok = gfx::CreateTextureFromFileInMemoryEx(
        device, bytes, size, 0, 0, 1, 0, gfx::FMT_UNKNOWN, gfx::POOL_DEFAULT, gfx::DEFAULT,
        gfx::DEFAULT, 0, &logoInfo, &logoTexture);
    // No early return: the entry still has to be freed, and only after the texture call has
    // finished with its bytes.
    if (!ok) {
        platform::SendToDebugOutput("Failed to load logo texture. Window::Init ()");
    }
    reader.FreeEntry();
    return ok;
}

bool Window::InitScene() {
    bool ok = Init();
    if (ok) {
        // The camera is set up before the effect, which receives a pointer to it. The pointer
        // refers to this Window's own member, so it stays valid as long as the instance does.
        SetupCamera(camera, clientRect.right, clientRect.bottom, kCameraNear, kCameraFar);
        ok = blobsEffect.InitEffect(device, &camera, clientRect.left, clientRect.top,
                                    clientRect.right, clientRect.bottom);
    }
    if (ok && showFps) {
        fpsOverlay.Init(device);  // without it the animation simply shows no rate
    }
    // Runs after the overlay's set-up, so that the view taken here already includes it when it is
    // ready.
    if (ok) {
        // The first frames of the render thread are the slowness test: compile and touch now.
        WarmUpFrame(GetSceneView());
    }
    // Reached after failures too, so the window thread lets go of the device before the render
    // thread starts, whichever way set-up ended.
    ReleaseCurrent();
    return ok;
}

// What was made with the device goes before the device, and the device before the object that
// created it. Create calls this even when nothing has been built yet, so each step has to accept
// that state.
void Window::Release() {
    frameDamage.Reset();
    blobsEffect.ReleaseEffect();
    fpsOverlay.Release();
    gfx::SafeRelease(logoTexture);
    gfx::SafeRelease(font);
    gfx::SafeRelease(device);
    gfx::SafeRelease(direct3D);
}

// The device is null when Create failed early, and InitScene calls this on its failure paths as
// well.
void Window::ReleaseCurrent() {
    if (device) {
        device->ReleaseCurrent();
    }
}

// Take the view after InitScene and drop it before Release: it holds pointers to this Window's
// members and to objects that Release frees.
SceneView Window::GetSceneView() {
    SceneView view;
    view.device = device;
    view.camera = &camera;
    view.effect = &blobsEffect;
    view.logoTexture = logoTexture;
    view.logoInfo = logoInfo;
    view.clientRect = clientRect;
    view.showUserPictures = ShowUserPictures;
    // Null when the rate was not asked for or the overlay's set-up failed; the drawing code sees
    // no difference between the two.
    view.fps = fpsOverlay.IsReady() ? &fpsOverlay : nullptr;
    // Tracking changed areas relies on the last frame's pixels still being in the back buffer; a
    // device that does not keep them gets null.
    view.damage = device != nullptr && device->KeepsBackBuffer() ? &frameDamage : nullptr;
    return view;
}
