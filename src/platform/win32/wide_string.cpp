/*
 * Converts text between UTF-8 and UTF-16 around Windows calls. Widen decodes one code point at a
 * time and splits large ones into surrogate pairs, Narrow joins such pairs again, and
 * CodePageToUtf8 lets Windows turn code-page bytes into UTF-16 and passes the result through
 * Narrow. The functions share no state.
 */
#include "platform/win32/wide_string.h"

#include <windows.h>

#include <cstdint>

#include "platform/utf8.h"

namespace platform::win32 {

namespace {

bool IsHighSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::wstring Widen(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(text, at, cp);
        if (length == 0) {
            out += L'\uFFFD';
            ++at;
            // The rest of the broken sequence (its continuation bytes) is part of the same
            // ill-formed run.
            while (at < text.size() && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80)
                ++at;
            continue;
        }
        at += length;
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower
            // ten, 0x200, give 0xDE00.
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);  // lone surrogates come back as they went
        }
    }
    return out;
}

std::string Narrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t u = static_cast<uint16_t>(text[i]);
        // The bounds test comes before the look at the next unit, so a high surrogate that ends
        // the text goes out alone below.
        if (IsHighSurrogate(u) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<uint16_t>(text[i + 1]))) {
            const uint32_t low = static_cast<uint16_t>(text[++i]);
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::string CodePageToUtf8(std::string_view bytes, unsigned codePage) {
    if (bytes.empty() || bytes.size() > INT32_MAX)
        return {};
    const int length = static_cast<int>(bytes.size());
    // Without an output buffer the call returns the number of UTF-16 units needed, which sizes the
    // string for the second call.
    const int wide = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring text(static_cast<size_t>(wide), L'\0');
    if (MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), wide) != wide)
        return {};
    return Narrow(text);
}

}  // namespace platform::win32
