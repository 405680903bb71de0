// Reading an open key's snapshot, the same on every platform; how a key is opened (the
// registry file on Linux, the real registry on Windows) is each platform's.

#include <cstring>

#include "platform/machine_registry.h"

namespace platform {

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
