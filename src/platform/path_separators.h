#pragma once

#include <string_view>

namespace platform {

// The characters that end a folder's name in a path: '/' on Linux (where a backslash is an
// ordinary character of a name); '\' and '/' on Windows.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

}  // namespace platform
