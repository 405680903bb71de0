#include "shell/screen_saver.h"

#include <string>

#include "hwcheck/check_hardware.h"
#include "platform/logger.h"
#include "resources/resources.h"
#include "resources/zip_reader.h"
#include "settings/settings_path.h"
#include "shell/scene.h"
#include "shell/shell_state.h"
#include "shell/window.h"

namespace {

long OnCreate(platform::NativeWindow window) {
    renderWindow = window;
    InitResources();  // archive and texts; later steps fail in their own way without them
    if (!WorkSpace::ZipReader::Instance().IsOpen()) {
        // Nothing of the animation or the error screen can show without it: say why.
        WorkSpace::Logger::Instance().WriteError(
            "InitResources() - the resource archive DRVResource.dat could not be opened");
    }

    // An unsuitable machine gets no device; the render thread shows the error screen.
    if (CheckHardware()) {
        const std::string settingsPath = SettingsFilePath();
        if (settingsPath.empty()) {
            // The program's own path is unknown: the loop ends before the window is shown.
            platform::PostQuitMessage();
        }
        // Device first, then the scene; the animation runs only when both succeed.
        if (Window::Instance().Create(window) && ApplyStoredSettings(settingsPath)) {
            useErrorScreen = false;
        }
    }

    // The render thread runs in every case; it chooses between animation and error screen.
    StartRendering();
    return 0;
}

long OnDestroy() {
    StopRendering();
    return 0;
}

}  // namespace

long ScreenSaverProc(platform::NativeWindow window, platform::SaverMessage message,
                     unsigned long wParam, long lParam) {
    switch (message) {
        case platform::SaverMessage::Create:
            return OnCreate(window);
        case platform::SaverMessage::Destroy:
            return OnDestroy();
        case platform::SaverMessage::EraseBackground:
            return 1;
        default:
            return platform::DefScreenSaverProc(window, message, wParam, lParam);
    }
}
