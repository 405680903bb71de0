/*
 * Shows a still error picture in a window until told to stop. RunErrorScreen picks the picture by
 * language, loads it and the logo, composes both on an off-screen bitmap at the first redraw, and
 * afterwards only copies that bitmap. Each pass of the loop either redraws or, if a sleep function
 * was given, waits briefly. Redraw times go through lastRedrawTime, which the caller owns, so the
 * spacing also holds between runs.
 */
#include "hwcheck/error_screen_loop.h"

#include <utility>

#include "hwcheck/error_screen_layout.h"
#include "resources/languages.h"

namespace {

constexpr canvas::Argb kOpaqueBlack = 0xFF000000u;
constexpr const char* kLogoName = "Resource/logo.png";

canvas::RectF ToCanvas(const LayoutRect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

const char* ErrorPictureName(bool languageRead, std::uint32_t language) {
    using WorkSpace::Translate::kErrorPictures;
    using WorkSpace::Translate::kLanguageCount;
    // The range check protects the table lookup: an index equal to kLanguageCount already falls
    // back to entry 0.
    return (languageRead && language < kLanguageCount) ? kErrorPictures[language]
                                                       : kErrorPictures[0];
}

void RunErrorScreen(const ErrorScreenInputs& inputs) {
    const float width = inputs.width;
    const float height = inputs.height;

    std::uint32_t language = 0;
    const bool languageRead = inputs.readLanguage(language);
    std::unique_ptr<canvas::Bitmap> picture =
        inputs.loadPicture(ErrorPictureName(languageRead, language));
    // Both pictures are loaded before any surface is made, so a missing one ends the run with the
    // window untouched.
    if (picture == nullptr) {
        return;
    }
    std::unique_ptr<canvas::Bitmap> logo = inputs.loadPicture(kLogoName);
    if (logo == nullptr) {
        picture.reset();
        return;
    }

    // Off-screen composition, copied to the window in one call, so the window never shows a
    // half-drawn frame.
    canvas::Surface window = inputs.createWindowSurface();
    // The casts drop fractions of a pixel, while the copy below still targets the full window
    // rectangle.
    canvas::Bitmap offscreen =
        canvas::Bitmap::CreateCompatible(static_cast<int>(width), static_cast<int>(height), window);
    canvas::Surface composition = canvas::Surface::ForBitmap(offscreen);
    window.SetPageUnitPixel();
    composition.SetPageUnitPixel();

    const bool full = UsesFullErrorLayout(width, height);
    const canvas::RectF pictureRect =
        ToCanvas(ErrorPictureRect(width, height, static_cast<float>(picture->Width()),
                                  static_cast<float>(picture->Height())));
    const canvas::RectF logoRect = ToCanvas(FullLogoRect(height, static_cast<float>(logo->Width()),
                                                         static_cast<float>(logo->Height())));
    const canvas::RectF windowRect = {0.0f, 0.0f, width, height};

    // The picture never changes: it is composed once, on the first redraw, and every redraw
    // copies it to the window. Drawing failures are kept by the surfaces (LastResult) and
    // otherwise ignored.
    bool composed = false;
    bool windowShown = false;
    double lastShown = 0.0;
    while (!inputs.stop->load()) {
        const double t = inputs.now();
        // Asked once per pass, because the answer covers only the time since the last call and
        // asking again could lose a damage.
        const bool damaged = !inputs.windowDamaged || inputs.windowDamaged();
        const bool due = !windowShown || damaged || t - lastShown >= kErrorScreenRefreshSeconds;
        // Being due is not enough. If the last redraw was at 5.000 s and damage is seen at 5.004
        // s, this pass sleeps, and a pass at 5.014 s redraws.
        if (due && t - *inputs.lastRedrawTime > kErrorScreenRedrawSpacing) {
            *inputs.lastRedrawTime = t;
            if (!composed) {
                composition.Clear(kOpaqueBlack);
                if (full) {
                    composition.DrawImage(*picture, pictureRect);
                    composition.DrawImage(*logo, logoRect);
                } else {
                    composition.DrawImage(
                        *logo,
                        ToCanvas(SmallLogoRect(width, height, static_cast<float>(logo->Width()),
                                               static_cast<float>(logo->Height()))));
                }
                composed = true;
            }
            window.DrawImage(offscreen, windowRect);
            window.Flush();
            windowShown = true;
            lastShown = t;
        } else if (inputs.sleep) {
            // A damage seen while redraws must wait is kept for the next pass.
            windowShown = windowShown && !damaged;
            // Clearing windowShown above makes the next pass due even if windowDamaged then
            // returns false.
            inputs.sleep(kErrorScreenPollSeconds);
        }
    }

    // The composition surface goes before the bitmap it draws into, and the window surface, for
    // which that bitmap was made, goes last.
    picture.reset();
    logo.reset();
    composition = canvas::Surface();
    offscreen = canvas::Bitmap();
    window = canvas::Surface();
}
