#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers of the dialog's texts in the text storage.
namespace config::texts {

inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kCancel = 1;
inline constexpr uint32_t kPreview = 2;
inline constexpr uint32_t kRemove = 3;
inline constexpr uint32_t kRemoveAll = 4;
inline constexpr uint32_t kShowImages = 5;
inline constexpr uint32_t kSelectScheme = 6;
inline constexpr uint32_t kFiles = 7;
inline constexpr uint32_t kOpen = 15;
inline constexpr uint32_t kAdd = 18;
inline constexpr uint32_t kTitle = 24;
inline constexpr uint32_t kSpeed = 35;
inline constexpr uint32_t kSize = 36;
inline constexpr uint32_t kFirstScheme = 37;  // schemes are 37 to 40, in order
inline constexpr uint32_t kHintFirst = 52;
inline constexpr uint32_t kHintSecond = 53;

// Texts the language files hold after the 54 of the built-in table. The built-in table does
// not have them; their English forms below stand in when the language file lacks them.
inline constexpr uint32_t kSaveFailed = 54;    // "The settings could not be saved."
inline constexpr uint32_t kImageFiles = 55;    // the file chooser's filter name
inline constexpr uint32_t kNotAdded = 56;      // the list's limit; "%1" is the count left out
inline constexpr uint32_t kFileNotWhole = 57;  // a settings file that was not read whole
inline constexpr uint32_t kAddedToXScreenSaver = 58;  // OK put the saver in XScreenSaver's list

// Text `number` of the text storage; for the texts after the built-in table, the English form
// when the table has none.
std::string Text(uint32_t number);

// `text` with its first "%1" replaced by `count` in decimal (the text is never a format).
std::string WithCount(std::string_view text, int count);

}  // namespace config::texts
