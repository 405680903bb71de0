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
        // The listed pictures; the store keeps those beyond the list for OK.
        LoadUserTextures(settings.pictures);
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
