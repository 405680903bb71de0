#pragma once

// The machine registry: read-only settings of the installation, kept in a text file.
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
// Values the file does not hold may be supplied by providers (see AddRegistryProvider); the
// built-in one gives "CurLang" under SOFTWARE\Qoravex\ScreenSaver\Vuvuvoz from the locale
// (LC_ALL, else LC_MESSAGES, else LANG): en 0, ru 1, de 2, fr 3, es 4, it 5, ja 6.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A registry file larger than this is not read (it would not be one).
inline constexpr size_t kMaxRegistryFileBytes = 1 << 20;

enum class RegistryType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
    RegistryType type = RegistryType::Binary;
    std::vector<uint8_t> data;
};

// Values of one key, by value name folded to lower case.
using RegistryValues = std::map<std::string, RegistryValue>;

// A key or value name folded to lower case (ASCII): names compare without regard to case.
std::string FoldRegistryName(std::string_view name);

// An open key: a snapshot of its values taken when it was opened.
class RegistryKey {
  public:
    // Opens `path` below the machine root. Null when neither the file nor a provider has it.
    static std::unique_ptr<RegistryKey> Open(std::string_view path);

    // Copies the value's data into `data`, which has room for *size bytes, and sets *size to
    // the data's length. False when the value is absent or its data is longer than *size;
    // then `data` is untouched. The value's type is not examined.
    bool Query(std::string_view name, void* data, uint32_t* size) const;

    // Closes the key. False when it was already closed.
    bool Close();

  private:
    explicit RegistryKey(RegistryValues values) : values_(std::move(values)) {}
    RegistryValues values_;
    bool open_ = true;
};

// A provider adds values that the file lacks for `path` (values already there win).
using RegistryProvider = std::function<void(std::string_view path, RegistryValues& values)>;

// Adds a provider for every later Open. Thread-safe.
void AddRegistryProvider(RegistryProvider provider);

// Each platform's part of RegistryKey::Open: the values of `path` in this machine's registry
// (on Linux the registry file, and the locale's language) into `values`. True when the machine
// has the key or gave any value for it.
bool ReadMachineKey(std::string_view path, RegistryValues& values);

// The registry file's path: $BLOBS_REGISTRY_FILE or the default under /etc.
std::string RegistryFilePath();

// Reads registry file text and collects the values of `path` into `values`. True when the
// key occurs in the text. Exposed for tests.
bool ParseRegistryKey(std::istream& text, std::string_view path, RegistryValues& values);

// The language index of a locale name such as "de_DE.UTF-8"; -1 for any other language.
int LanguageIndexOfLocale(std::string_view locale);

}  // namespace platform
