#include "config/preview_rendering.h"

#include "shell/scene.h"
#include "shell/shell_state.h"
#include "shell/window.h"

namespace config {

SettingsStore& SaverSettings() {
    return Window::Instance().settings;
}

void StartPreviewRendering(platform::NativeWindow window, const PreviewSettings& settings) {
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

    ApplyRuntimeValues(settings.values);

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
    StartRendering();  // no thread: the preview shows nothing and ends as usual
}

void StopPreviewRendering() {
    StopRendering();
}

}  // namespace config
