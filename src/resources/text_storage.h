#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace WorkSpace::Translate {

// The table of user-interface texts, by number. Filled once at start-up; loading only appends.
// Texts are UTF-8.
class TextStorage {
  public:
    TextStorage();
    virtual ~TextStorage();
    TextStorage(const TextStorage&) = delete;
    TextStorage& operator=(const TextStorage&) = delete;

    // The process-wide table, made empty on first use.
    static TextStorage& Instance();

    // A copy of text `number`, or an empty text past the table's end.
    std::string GetText(uint32_t number) const;

    // Appends the texts of a decoded language file: its first character (the byte order
    // mark) is skipped; each line ending in CR LF is one text; an LF not after a CR is
    // dropped, a CR not before an LF kept; whatever follows the last CR LF is ignored. When
    // the table is still empty afterwards, the built-in texts are appended.
    void LoadLines(std::u16string_view text);

    // Appends the 54 built-in English texts, numbers 0 to 53.
    void LoadBuiltIn();

    size_t Count() const { return texts.size(); }

  private:
    std::vector<std::string> texts;
};

// The built-in English texts, numbers 0 to 53.
inline constexpr size_t kBuiltInTextCount = 54;
extern const char* const kBuiltInTexts[kBuiltInTextCount];

}  // namespace WorkSpace::Translate
