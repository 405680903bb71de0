#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16. Never fails: every maximal ill-formed subsequence (a stray continuation
// byte, a truncated or overlong sequence, an encoded surrogate, a value above U+10FFFF)
// becomes one U+FFFD, so the result never has more code units than the input has bytes.
std::u16string Utf8ToUtf16(std::string_view bytes);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
