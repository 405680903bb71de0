#include "shell/scene.h"

#include <system_error>
#include <thread>

#include "blobs/user_textures.h"
#include "platform/screensaver_host.h"
#include "settings/runtime_values.h"
#include "settings/settings_file.h"
#include "shell/frame_timer.h"
#include "shell/render_thread.h"
#include "shell/shell_state.h"
#include "shell/window.h"

void ResetScene() {
    UserTextures& textures = UserTextures::Instance();
    textures.RemoveAll();
    textures.SetDevice(Window::Instance().device);
    FrameTimer::Instance().Start();
}

void LoadUserTextures() {
    LoadUserTextures(Window::Instance().settings.Pictures.All());
}

void LoadUserTextures(const std::vector<std::string>& pictures) {
    // Pictures that are not shown are not decoded at all.
    if (Window::Instance().ShowUserPictures != 0) {
        UserTextures::Instance().SetPictures(pictures);
    }
}

bool ApplyStoredSettings(const std::string& path) {
    Window& window = Window::Instance();
    ResetScene();

    SettingsStore& settings = window.settings;
    settings.Pictures.RemoveAll();
    ReadSettingsFile(settings, path);  // a missing file simply means the defaults

    // Options of the command line replace a value for this run; the store, and so the file,
    // keeps its own.
    const platform::SaverOverrides& overrides = platform::CommandLineOverrides();
    const RuntimeValues values =
        ComputeRuntimeValues(overrides.Speed(settings.Values.Get(kBlobsSpeed)),
                             overrides.Size(settings.Values.Get(kBlobsSize)),
                             overrides.Scheme(settings.Values.Get(kSelectCubeMap)),
                             overrides.Images(settings.Values.Get(kShowImages)));
    window.showFps = overrides.showFps;
    ApplyRuntimeValues(values);
    LoadUserTextures();

    return window.InitScene();
}

void ApplyRuntimeValues(const RuntimeValues& values) {
    Window& window = Window::Instance();
    window.blobsEffect.simulation.speedDivisor = values.speedDivisor;
    window.blobsEffect.blobScale = values.blobScale;
    window.blobsEffect.schemeIndex = values.schemeIndex;
    window.ShowUserPictures = values.showUserPictures;
}

void StartRendering() {
    try {
        renderThread = std::thread(RenderThreadProc);
    } catch (const std::system_error&) {
        // No thread: nothing to wait for when rendering stops.
    }
}

void StopRendering() {
    stopRendering = true;
    if (renderThread.joinable()) {
        renderThread.join();  // no time limit: the loops poll the flag once per pass
    }
    ReleaseGraphics();
}

void EndPictureDecoding() {
    UserTextures::Instance().GetStream().FinishDecoding();
}

void ReleaseGraphics() {
    UserTextures::Instance().RemoveAll();
    Window::Instance().Release();
}
