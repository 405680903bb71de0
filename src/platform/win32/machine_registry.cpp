// The machine registry on Windows: the real registry below HKEY_LOCAL_MACHINE, read only.
// Opening a key takes a snapshot of its values (RegOpenKeyExW with KEY_QUERY_VALUE,
// RegEnumValueW, RegCloseKey), so a query sees the values as they were when the key was
// opened, with the data and size rules of RegQueryValueExW: data longer than the caller's room
// is refused, and the value's type is not examined.

#include <windows.h>

#include <mutex>

#include "platform/machine_registry.h"
#include "platform/win32/wide_string.h"

namespace platform {

namespace {

std::mutex& ProvidersMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<RegistryProvider>& Providers() {
    static std::vector<RegistryProvider> providers;
    return providers;
}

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

void AddRegistryProvider(RegistryProvider provider) {
    std::lock_guard lock(ProvidersMutex());
    Providers().push_back(std::move(provider));
}

std::unique_ptr<RegistryKey> RegistryKey::Open(std::string_view path) {
    try {
        RegistryValues values;
        HKEY key = nullptr;
        const bool found = RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::Widen(path).c_str(), 0,
                                         KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
        if (found) {
            ReadValues(key, values);
            RegCloseKey(key);
        }
        const size_t fromRegistry = values.size();
        {
            std::lock_guard lock(ProvidersMutex());
            for (const auto& provider : Providers())
                provider(path, values);
        }
        if (!found && values.size() == fromRegistry)
            return nullptr;
        return std::unique_ptr<RegistryKey>(new RegistryKey(std::move(values)));
    } catch (...) {  // no memory for the snapshot
        return nullptr;
    }
}

}  // namespace platform
