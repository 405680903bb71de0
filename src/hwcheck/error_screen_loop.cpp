#include "hwcheck/error_screen_loop.h"

#include <utility>

#include "hwcheck/error_screen_layout.h"
#include "resources/languages.h"

namespace {

constexpr double kRedrawSpacing = 0.01;  // seconds
constexpr canvas::Argb kOpaqueBlack = 0xFF000000u;
constexpr const char* kLogoName = "Resource/logo.png";

canvas::RectF ToCanvas(const LayoutRect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

const char* ErrorPictureName(bool languageRead, std::uint32_t language) {
    using WorkSpace::Translate::kErrorPictures;
    using WorkSpace::Translate::kLanguageCount;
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

    // Drawing failures are kept by the surfaces (LastResult) and otherwise ignored.
    while (!inputs.stop->load()) {
        const double t = inputs.now();
        if (t - *inputs.lastRedrawTime > kRedrawSpacing) {
            *inputs.lastRedrawTime = t;
            composition.Clear(kOpaqueBlack);
            if (full) {
                composition.DrawImage(*picture, pictureRect);
                composition.DrawImage(*logo, logoRect);
            } else {
                composition.DrawImage(
                    *logo, ToCanvas(SmallLogoRect(width, height, static_cast<float>(logo->Width()),
                                                  static_cast<float>(logo->Height()))));
            }
            window.DrawImage(offscreen, windowRect);
            window.Flush();
        }
    }

    picture.reset();
    logo.reset();
    composition = canvas::Surface();
    offscreen = canvas::Bitmap();
    window = canvas::Surface();
}
