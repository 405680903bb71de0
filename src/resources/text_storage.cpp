#include "resources/text_storage.h"

#include "platform/utf8.h"

namespace WorkSpace::Translate {

// Numbers 23 and 25 to 34 name three sibling screen savers and their modes; this program
// never shows them, but they keep their numbers so every language file lines up.
const char* const kBuiltInTexts[kBuiltInTextCount] = {
    "\xD0\x9E"
    "k",  // 0: the first letter is U+041E CYRILLIC CAPITAL LETTER O
    "Cancel",
    "Preview",
    "Remove",
    "Remove All",
    "Show Images",
    "Select Scheme",
    "Files",
    "Select",
    "Options",
    "Resolution",  // 10
    "About",
    "Screen Saver",
    "Version",
    "Language",
    "Open",
    "Close",
    "Delete",
    "Add",
    "Not Supported",
    "Video acceleration disable",  // 20
    "Please. Enabl video acceleration",
    "Options",
    "Aquarium Screen Saver",
    "Vuvuvoz Screen Saver",
    "Fireflies Screen Saver",
    "Snowfall Screen Saver",
    "Calm",
    "Lively",
    "Day",
    "Night",  // 30
    "Dusk",
    "Gentle",
    "Storm",
    "Blizzard",
    "Drevik speed",
    "Drevik size",
    "Solar",
    "Earth",
    "RGB",
    "Caramel",  // 40
    "Flame",
    "Ice",
    "Smoke",
    "Cheerful",
    "The computer configuration does not meet minimal system requirements",
    "Hardware acceleration is not enabled",
    "Version 2.0 shaders are not supported",
    "Version 1.0 shaders are not supported",
    "Please install the latest drivers for your video card from the card manufacturer web site",
    "DirectX 9.0c or later is not installed. Please update your DirectX version from the "
    "Microsoft web site.",  // 50
    "The current display resolution is not supported.",
    "Add your images or photos here.",
    "Click Add or just drag and drop files to this window.",
};

TextStorage::TextStorage() = default;
TextStorage::~TextStorage() = default;

TextStorage& TextStorage::Instance() {
    static TextStorage storage;
    return storage;
}

std::string TextStorage::GetText(uint32_t number) const {
    if (number >= texts.size())
        return std::string();
    return texts[number];
}

void TextStorage::LoadLines(std::u16string_view text) {
    // Position 0 is the byte order mark; the last character never joins a line.
    if (text.size() > 2) {
        std::u16string line;
        for (size_t i = 1; i < text.size() - 1; ++i) {
            const char16_t c = text[i];
            if (c == u'\r' && text[i + 1] == u'\n') {
                texts.push_back(platform::Utf16ToUtf8(line));
                line.clear();
            } else if (c == u'\n') {
                continue;
            } else {
                line.push_back(c);
            }
        }
    }
    if (texts.empty())
        LoadBuiltIn();
}

void TextStorage::LoadBuiltIn() {
    for (const char* text : kBuiltInTexts)
        texts.emplace_back(text);
}

}  // namespace WorkSpace::Translate
