#pragma once

// The machine registry: read-only values of the installation, by key path below the machine
// root, as the program reads "CurLang" and an adapter's "Acceleration.Level".
//
// What the machine holds for a key is each platform's ReadMachineKey: on Windows the real
// registry below HKEY_LOCAL_MACHINE (platform/win32/machine_registry.cpp); on Linux a registry
// file and the locale's language (platform/linux/machine_registry.h). Opening a key takes a
// snapshot of its values; key paths and value names compare without regard to ASCII letter
// case. Values the machine does not hold may be supplied by providers (AddRegistryProvider).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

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
    // Opens `path` below the machine root. Null when neither the machine nor a provider has it.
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

// A provider adds values that the machine lacks for `path` (values already there win).
using RegistryProvider = std::function<void(std::string_view path, RegistryValues& values)>;

// Adds a provider for every later Open. Thread-safe.
void AddRegistryProvider(RegistryProvider provider);

// Each platform's part of RegistryKey::Open: the values of `path` in this machine's registry
// into `values`. True when the machine has the key or gave any value for it.
bool ReadMachineKey(std::string_view path, RegistryValues& values);

}  // namespace platform
