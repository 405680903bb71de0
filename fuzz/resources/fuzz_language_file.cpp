// Language files of any bytes: decoded and cut into texts without reading outside the input,
// and every text is valid UTF-8 without a line feed.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/utf8.h"
#include "resources/text_storage.h"

namespace {

bool ValidUtf8(const std::string& s) {
    // A round trip through UTF-16 changes only invalid text.
    return platform::Utf16ToUtf8(platform::Utf8ToUtf16(s)) == s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = platform::Utf8ToUtf16(bytes);
    if (text.size() > size)
        __builtin_trap();  // one character per byte at most

    WorkSpace::Translate::TextStorage table;
    table.LoadLines(text);
    if (table.Count() == 0)
        __builtin_trap();  // falls back to the built-in texts
    for (uint32_t i = 0; i < table.Count(); ++i) {
        const std::string t = table.GetText(i);
        if (t.find('\n') != std::string::npos || !ValidUtf8(t))
            __builtin_trap();
    }
    if (!table.GetText(static_cast<uint32_t>(table.Count())).empty())
        __builtin_trap();
    return 0;
}
