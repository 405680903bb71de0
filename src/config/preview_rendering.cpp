#include "config/preview_rendering.h"

#include <system_error>
#include <thread>

#include "shell/render_thread.h"
#include "shell/scene.h"
#include "shell/shell_state.h"
#include "shell/window.h"

namespace config {

SettingsStore& SaverSettings() {
    return Window::Instance().settings;
}

void StartPreviewRendering(unsigned long window, const PreviewSettings& settings) {
    renderWindow = window;
    Window& saverWindow = Window::Instance();
    // The pictures the scene loads are the window's.
    if (saverWindow.settings.Pictures.All() != settings.pictures) {
        saverWindow.settings.Pictures.RemoveAll();
        for (const std::string& path : settings.pictures) {
            saverWindow.settings.Pictures.Add(path);
        }
    }
    useErrorScreen = false;
    if (!saverWindow.Create(window)) {
        useErrorScreen = true;
    }

    saverWindow.blobsEffect.simulation.speedDivisor = settings.values.speedDivisor;
    saverWindow.blobsEffect.blobScale = settings.values.blobScale;
    saverWindow.blobsEffect.schemeIndex = settings.values.schemeIndex;
    saverWindow.ShowUserPictures = settings.values.showUserPictures;

    if (!useErrorScreen) {
        ResetScene();
        LoadUserTextures();
        if (!saverWindow.InitScene()) {
            useErrorScreen = true;
        }
    } else {
        saverWindow.ReleaseCurrent();
    }

    stopRendering = false;
    try {
        renderThread = std::thread(RenderThreadProc);
    } catch (const std::system_error&) {
        // No thread: the preview shows nothing and ends as usual.
    }
}

void StopPreviewRendering() {
    stopRendering = true;
    if (renderThread.joinable()) {
        renderThread.join();
    }
    ReleaseGraphics();
}

}  // namespace config
