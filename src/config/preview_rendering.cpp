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
    useErrorScreen = false;
    if (!saverWindow.Create(window)) {
        useErrorScreen = true;
    }

    ApplyRuntimeValues(settings.values);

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
    StartRendering();  // no thread: the preview shows nothing and ends as usual
}

void StopPreviewRendering() {
    StopRendering();
}

}  // namespace config
