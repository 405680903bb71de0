#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "draw2d/canvas.h"

namespace config {

// What the picture list shows while it holds no items.
enum class EmptyListContent {
    Picture,  // the language's background picture, stretched to the list
    Hint,     // no picture in the archive: the two hint texts, dark blue on white
    Nothing,  // the entry is not a picture, or there is no surface: nothing drawn
};

struct EmptyListInputs {
    int width = 0;  // the list's client size in pixels
    int height = 0;
    // The language setting; false when it cannot be read (English then).
    std::function<bool(uint32_t& language)> readLanguage;
    // The archive picture of that name: none when the archive or the entry is missing or the
    // entry is empty; a failed bitmap when its bytes are not a picture.
    std::function<std::unique_ptr<canvas::Bitmap>(const char* name)> loadPicture;
    // The two hint texts (texts 52 and 53).
    std::string hintFirst;
    std::string hintSecond;
};

// The archive entry of the list's background for a language index; English for any index
// that names no language.
const char* EmptyListPictureName(uint32_t language);

// Paints the empty list on `surface` (its size is inputs.width x inputs.height): composed in an
// off-screen bitmap, then copied in one step. The picture and the language are fetched anew on
// every call. Returns what was drawn.
EmptyListContent PaintEmptyList(canvas::Surface& surface, const EmptyListInputs& inputs);

}  // namespace config
