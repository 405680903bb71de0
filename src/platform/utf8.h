#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16. Never fails: every maximal ill-formed subsequence (a stray continuation
// byte, a truncated or overlong sequence, an encoded surrogate, a value above U+10FFFF)
// becomes one U+FFFD, so the result never has more code units than the input has bytes.
std::u16string Utf8ToUtf16(std::string_view bytes);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Appends the UTF-8 form of `c` (a surrogate code point too: three bytes, as WTF-8 carries
// the unpaired surrogates that Windows file names may hold).
void AppendUtf8(std::string& out, char32_t c);

// Decodes the code point that starts at `at` into `c` and returns its length in bytes; 0 when
// the bytes there are not one (truncated, overlong, above U+10FFFF, a stray continuation
// byte). Surrogate code points are accepted (WTF-8).
size_t DecodeUtf8(std::string_view bytes, size_t at, char32_t& c);

// True when `bytes` decodes with DecodeUtf8 throughout.
bool IsUtf8Text(std::string_view bytes);

}  // namespace platform
