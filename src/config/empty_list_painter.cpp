/*
 * Paints the picture list's background while it has no items. PaintEmptyList asks the callbacks in
 * its inputs for the language and the picture, composes either the stretched picture or the two
 * hint texts in an off-screen bitmap, and copies that to the target at the end. Every early return
 * comes before that copy, so the target then keeps what it showed.
 */
#include "config/empty_list_painter.h"

#include "resources/languages.h"

namespace config {
namespace {

// The hint: a uniform dark blue at about 86 % opacity, Tahoma 15 points, each text centred in
// a fixed rectangle that does not follow the list's size.
constexpr canvas::Argb kHintColor = 0xDC000040;
constexpr canvas::Argb kWhite = 0xFFFFFFFF;
constexpr canvas::RectF kHintBrushRect{0, 0, 400, 400};
constexpr canvas::RectF kHintFirstRect{0, 0, 400, 50};
constexpr canvas::RectF kHintSecondRect{20, 30, 330, 150};
constexpr float kHintPoints = 15.0f;

void DrawHint(canvas::Surface& target, const EmptyListInputs& inputs) {
    canvas::Brush brush = canvas::Brush::LinearGradient(
        kHintBrushRect, kHintColor, kHintColor, canvas::LinearGradientMode::BackwardDiagonal);
    canvas::StringFormat format;
    format.SetAlign(canvas::StringAlignment::Center);
    format.SetLineAlign(canvas::StringAlignment::Center);
    canvas::Font font("Tahoma", kHintPoints);
    target.Clear(kWhite);
    target.DrawString(inputs.hintFirst, font, kHintFirstRect, format, brush);
    target.DrawString(inputs.hintSecond, font, kHintSecondRect, format, brush);
}

}  // namespace

const char* EmptyListPictureName(uint32_t language) {
    using WorkSpace::Translate::kLanguageCount;
    using WorkSpace::Translate::kListBoxPictures;
    // The index comes from a setting and can hold any number; one past the table would read
    // outside it, so it takes entry 0.
    return kListBoxPictures[language < kLanguageCount ? language : 0];
}

EmptyListContent PaintEmptyList(canvas::Surface& surface, const EmptyListInputs& inputs) {
    uint32_t language = 0;
    if (!inputs.readLanguage || !inputs.readLanguage(language)) {
        // Set again because a failed read may have left something in the variable.
        language = 0;
    }
    // Tested before the picture is loaded, so a list without an area costs no archive access.
    if (!surface.IsOk() || inputs.width <= 0 || inputs.height <= 0) {
        return EmptyListContent::Nothing;
    }
    std::unique_ptr<canvas::Bitmap> picture;
    if (inputs.loadPicture) {
        picture = inputs.loadPicture(EmptyListPictureName(language));
    }
    const canvas::RectF whole{0, 0, static_cast<float>(inputs.width),
                              static_cast<float>(inputs.height)};
    canvas::Bitmap offscreen =
        canvas::Bitmap::CreateCompatible(inputs.width, inputs.height, surface);
    canvas::Surface composed = canvas::Surface::ForBitmap(offscreen);
    surface.SetPageUnitPixel();

    EmptyListContent content = EmptyListContent::Hint;
    if (picture) {
        // A picture that could not be decoded draws nothing, and no hint stands in for it.
        if (!picture->IsOk()) {
            return EmptyListContent::Nothing;
        }
        composed.DrawImage(*picture, whole);
        content = EmptyListContent::Picture;
    } else {
        DrawHint(composed, inputs);
    }
    // Drawing must have reached the bitmap before it serves as the source of the copy.
    composed.Flush();
    surface.DrawImage(offscreen, whole);
    surface.Flush();
    return content;
}

}  // namespace config
