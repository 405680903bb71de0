/*
 * Answers registry queries about a display adapter, laying one made-up value over the platform's
 * real keys. OpenKey notes whether the path is an adapter's; QueryDword then supplies the
 * acceleration level itself under softwareRendering_, or asks the real key. One key is open at a
 * time, so each OpenKey that succeeds needs a CloseKey before the next.
 */
#include "hwcheck/linux/adapter_registry.h"

#include <string_view>

#include "platform/linux/display_devices.h"

namespace {

constexpr std::string_view kAccelerationValue = "Acceleration.Level";

// "Acceleration.Level" 5: all hardware acceleration switched off.
constexpr std::uint32_t kAccelerationOff = 5;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Null counts as no, as does a word outside the list, such as "on" or "2".
bool SoftwareRenderingRequested(const char* value) {
    if (value == nullptr) {
        return false;
    }
    for (const char* yes : {"1", "true", "y", "yes"}) {
        if (EqualsIgnoringCase(value, yes)) {
            return true;
        }
    }
    return false;
}

bool AdapterRegistry::OpenKey(const std::string& keyPath) {
    if (open_) {
        return false;
    }
    key_ = platform::RegistryKey::Open(keyPath);
    adapterKey_ = platform::IsDisplayAdapterKeyPath(keyPath);
    // With software rendering an adapter key missing from the registry still opens, leaving key_
    // null.
    open_ = key_ != nullptr || (softwareRendering_ && adapterKey_);
    return open_;
}

bool AdapterRegistry::QueryDword(const std::string& valueName, std::uint32_t& value) {
    if (!open_) {
        return false;
    }
    // Tested before key_, so it answers without a real key and overrides a stored level.
    if (softwareRendering_ && adapterKey_ && EqualsIgnoringCase(valueName, kAccelerationValue)) {
        value = kAccelerationOff;
        return true;
    }
    if (key_ == nullptr) {
        return false;
    }
    // A failed query leaves `value` untouched.
    std::uint32_t data = 0;
    std::uint32_t size = sizeof(data);
    if (!key_->Query(valueName, &data, &size)) {
        return false;
    }
    value = data;
    return true;
}

bool AdapterRegistry::CloseKey() {
    if (!open_) {
        return false;
    }
    // Cleared first, so even a failed close permits another OpenKey.
    open_ = false;
    bool closed = true;
    if (key_ != nullptr) {
        closed = key_->Close();
        key_.reset();
    }
    return closed;
}
