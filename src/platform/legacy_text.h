#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text in the system's legacy 8-bit encoding, as UTF-8. On Windows that is the ANSI code page
// of the calling thread (what the original program wrote its settings file in); on Linux,
// where text is kept as the bytes the system gives, the bytes are returned unchanged.
std::string LegacyTextToUtf8(std::string_view bytes);

}  // namespace platform
