// The machine registry on Windows: the real registry below HKEY_LOCAL_MACHINE, read only.
// Opening a key takes a snapshot of its values (RegOpenKeyExW with KEY_QUERY_VALUE,
// RegEnumValueW, RegCloseKey), so a query sees the values as they were when the key was
// opened, with the data and size rules of RegQueryValueExW: data longer than the caller's room
// is refused, and the value's type is not examined.

#include <windows.h>

#include "platform/machine_registry.h"
#include "platform/win32/wide_string.h"

namespace platform {

namespace {

// Every value of the open key `key` into `values`. Registry value names are at most 16383
// characters; data of any size is read.
void ReadValues(HKEY key, RegistryValues& values) {
    std::wstring name(16384, L'\0');
    std::vector<BYTE> data(256);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LSTATUS status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                       data.data(), &dataSize);
        if (status == ERROR_MORE_DATA) {
            data.resize(dataSize);
            nameLength = static_cast<DWORD>(name.size());
            status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                   data.data(), &dataSize);
        }
        if (status == ERROR_NO_MORE_ITEMS)
            return;
        if (status != ERROR_SUCCESS)
            continue;  // changed under us: skip this one
        RegistryValue value;
        value.type = static_cast<RegistryType>(type);
        value.data.assign(data.begin(), data.begin() + dataSize);
        values[FoldRegistryName(win32::Narrow(std::wstring_view(name.data(), nameLength)))] =
            std::move(value);
    }
}

}  // namespace

bool ReadMachineKey(std::string_view path, RegistryValues& values) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::Widen(path).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    try {
        ReadValues(key, values);
    } catch (...) {  // no memory for a value: the key is closed all the same
        RegCloseKey(key);
        throw;
    }
    RegCloseKey(key);
    return true;
}

}  // namespace platform
