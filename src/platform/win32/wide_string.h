#pragma once

// Text at the boundary to Windows: the program keeps text and paths as UTF-8 in std::string,
// Windows takes and gives UTF-16. Conversions are lossless both ways for every name Windows
// allows: an unpaired surrogate in a file name (NTFS permits them) is carried through UTF-8 as
// its own three-byte sequence (the WTF-8 convention), so it comes back as the same code unit.

#include <string>
#include <string_view>

namespace platform::win32 {

// UTF-8 (WTF-8) to UTF-16. A byte sequence that is not UTF-8 becomes U+FFFD per maximal
// ill-formed subsequence.
std::wstring Widen(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates as three-byte sequences.
std::string Narrow(std::wstring_view text);

// Text in the code page `codePage` (CP_ACP for the ANSI code page) as UTF-8. Empty for empty
// input or when the code page cannot convert it.
std::string CodePageToUtf8(std::string_view bytes, unsigned codePage);

}  // namespace platform::win32
