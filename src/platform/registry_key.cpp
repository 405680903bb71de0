// Opening a key with the providers' values and reading its snapshot, the same on every
// platform; what the machine holds for a key (the registry file on Linux, the real registry on
// Windows) is each platform's ReadMachineKey.

#include <cstring>
#include <mutex>

#include "platform/machine_registry.h"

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

}  // namespace

void AddRegistryProvider(RegistryProvider provider) {
    std::lock_guard lock(ProvidersMutex());
    Providers().push_back(std::move(provider));
}

std::unique_ptr<RegistryKey> RegistryKey::Open(std::string_view path) {
    try {
        RegistryValues values;
        const bool found = ReadMachineKey(path, values);
        const size_t fromMachine = values.size();
        {
            std::lock_guard lock(ProvidersMutex());
            for (const auto& provider : Providers())
                provider(path, values);
        }
        if (!found && values.size() == fromMachine)
            return nullptr;
        return std::unique_ptr<RegistryKey>(new RegistryKey(std::move(values)));
    } catch (...) {  // no memory for the snapshot
        return nullptr;
    }
}

std::string FoldRegistryName(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool RegistryKey::Query(std::string_view name, void* data, uint32_t* size) const {
    if (!open_ || size == nullptr)
        return false;
    const auto it = values_.find(FoldRegistryName(name));
    if (it == values_.end())
        return false;
    const std::vector<uint8_t>& bytes = it->second.data;
    if (bytes.size() > *size)
        return false;
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    *size = static_cast<uint32_t>(bytes.size());
    return true;
}

bool RegistryKey::Close() {
    if (!open_)
        return false;
    open_ = false;
    values_.clear();
    return true;
}

}  // namespace platform
