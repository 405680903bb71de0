/*
 * Connects the error screen loop to the real window, language setting, resource archive and clock.
 * ShowErrorScreen fills the inputs and then stays in RunErrorScreen until that returns, so the
 * callbacks may refer to its local canvas. The redraw time outlives the call, which keeps redraws
 * spaced across successive runs.
 */
#include "hwcheck/error_screen.h"

#include <chrono>
#include <thread>

#include "draw2d/window_canvas.h"
#include "hwcheck/error_screen_loop.h"
#include "resources/archive_picture.h"
#include "resources/languages.h"
#include "resources/resources.h"
#include "resources/zip_reader.h"

namespace {

// The time of the last redraw, kept for the whole process.
double lastErrorScreenRedraw = 0.0;

}  // namespace

void ShowErrorScreen(platform::NativeWindow window, const std::atomic<bool>& stop,
                     const std::function<double()>& now) {
    const std::unique_ptr<draw2d::WindowCanvas> canvas = draw2d::OpenWindowCanvas(window);

    ErrorScreenInputs inputs;
    canvas->Size(inputs.width, inputs.height);
    inputs.readLanguage = [](std::uint32_t& language) {
        return ReadMachineDword(WorkSpace::Translate::kLanguageKey,
                                WorkSpace::Translate::kLanguageValueName, language);
    };
    inputs.loadPicture = [](const char* name) {
        return LoadArchivePicture(name, &WorkSpace::ZipReader::Instance());
    };
    inputs.createWindowSurface = [&canvas] { return canvas->CreateSurface(); };
    inputs.now = now;
    inputs.sleep = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    // Without damage reports the callback stays empty, and the loop then treats every pass as
    // damaged and redraws as often as the spacing allows.
    if (canvas->TellsDamage()) {
        inputs.windowDamaged = [&canvas] { return canvas->Damaged(); };
    }
    inputs.stop = &stop;
    inputs.lastRedrawTime = &lastErrorScreenRedraw;
    RunErrorScreen(inputs);
}
