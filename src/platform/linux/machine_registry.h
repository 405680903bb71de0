#pragma once

// The machine registry on Linux (machine_registry.cpp; the contract is
// platform/machine_registry.h): read-only settings of the installation, kept in a text file.
//
// The file is named by the environment variable BLOBS_REGISTRY_FILE, or is
// /etc/qoravex-blobs/registry. It is UTF-8 text, one item per line:
//
//   # a comment (also ';'); blank lines are ignored
//   [SOFTWARE\Qoravex\ScreenSaver\Vuvuvoz]
//   "CurLang"=dword:00000001
//   "Name"="any text, \" and \\ escaped"
//   "Blob"=hex:01,02,ff
//
// A "[key]" line starts a key; the values below it belong to it until the next key line.
// Key paths and value names are compared without regard to ASCII letter case; leading and
// trailing backslashes of a key path do not count. Value data:
//   dword:XXXXXXXX  a 32-bit number in 1 to 8 hex digits, 4 bytes little-endian
//   "text"          a string, stored as UTF-16LE with its terminating NUL (2 bytes a character)
//   hex:NN,NN,...   raw bytes (hex:  with nothing after it is an empty value)
// Lines that do not parse are skipped; a later value of the same name replaces an earlier one.
//
// When the file holds no "CurLang" under SOFTWARE\Qoravex\ScreenSaver\Vuvuvoz, ReadMachineKey
// gives it from the locale (LC_ALL, else LC_MESSAGES, else LANG): en 0, ru 1, de 2, fr 3,
// es 4, it 5, ja 6.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/machine_registry.h"

namespace platform {

// A registry file larger than this is not read (it would not be one).
inline constexpr size_t kMaxRegistryFileBytes = 1 << 20;

// The registry file's path: $BLOBS_REGISTRY_FILE or the default under /etc.
std::string RegistryFilePath();

// Reads registry file text and collects the values of `path` into `values`. True when the
// key occurs in the text. Exposed for tests.
bool ParseRegistryKey(std::istream& text, std::string_view path, RegistryValues& values);

// The language index of a locale name such as "de_DE.UTF-8"; -1 for any other language.
int LanguageIndexOfLocale(std::string_view locale);

}  // namespace platform
