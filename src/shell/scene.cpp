#include "shell/scene.h"

#include "blobs/user_textures.h"
#include "settings/runtime_values.h"
#include "settings/settings_file.h"
#include "shell/frame_timer.h"
#include "shell/window.h"

void ResetScene() {
    UserTextures& textures = UserTextures::Instance();
    textures.RemoveAll();
    textures.SetDevice(Window::Instance().device);
    FrameTimer::Instance().Start();
}

void LoadUserTextures() {
    UserTextures& textures = UserTextures::Instance();
    for (const std::string& path : Window::Instance().settings.Pictures.All()) {
        textures.AddTexture(path);  // a failed picture is left out
    }
}

bool ApplyStoredSettings(const std::string& path) {
    Window& window = Window::Instance();
    ResetScene();

    SettingsStore& settings = window.settings;
    settings.Pictures.RemoveAll();
    ReadSettingsFile(settings, path);  // a missing file simply means the defaults

    // Pictures are loaded whether or not they are shown.
    LoadUserTextures();

    const RuntimeValues values =
        ComputeRuntimeValues(settings.Values.Get(kBlobsSpeed), settings.Values.Get(kBlobsSize),
                             settings.Values.Get(kSelectCubeMap), settings.Values.Get(kShowImages));
    window.blobsEffect.simulation.speedDivisor = values.speedDivisor;
    window.blobsEffect.blobScale = values.blobScale;
    window.blobsEffect.schemeIndex = values.schemeIndex;
    window.ShowUserPictures = values.showUserPictures;

    return window.InitScene();
}

void ReleaseGraphics() {
    UserTextures::Instance().RemoveAll();
    Window::Instance().Release();
}
