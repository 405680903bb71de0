/*
 * Fetches the dialog's texts from the shared text storage, puts built-in English in place of later
 * ones that come back empty, and fills counts into them.
 */
#include "config/config_texts.h"

#include <iterator>

#include "resources/text_storage.h"

namespace config::texts {
namespace {

// English forms of the texts kSaveFailed and later, in number order.
constexpr const char* kLaterEnglish[] = {
    "The settings could not be saved.",
    "Image Files",
    "The list holds at most 21 pictures. Not added: %1.",
    "The settings file could not be read completely, so it will not be overwritten.",
    "Qoravex Blobs has been added to XScreenSaver's list of screen savers. You can now choose "
    "it in XScreenSaver's settings.",
};

}  // namespace

std::string Text(uint32_t number) {
    std::string text = WorkSpace::Translate::TextStorage::Instance().GetText(number);
    // Index into the English forms: 55 gives 1, "Image Files"; 59 gives 5, past the end, so its
    // text stays empty.
    const uint32_t later = number - kSaveFailed;
    if (text.empty() && number >= kSaveFailed && later < std::size(kLaterEnglish)) {
        text = kLaterEnglish[later];
    }
    return text;
}

std::string WithCount(std::string_view text, int count) {
    std::string result(text);
    const size_t mark = result.find("%1");
    // A text without the mark comes back unchanged, so the count is then not shown.
    if (mark != std::string::npos) {
        result.replace(mark, 2, std::to_string(count));
    }
    return result;
}

}  // namespace config::texts
