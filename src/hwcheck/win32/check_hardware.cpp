// The hardware check on Windows: the display devices from EnumDisplayDevicesW and the
// adapter's "Acceleration.Level" from the real registry, judged by the common rules.

#include <cstdint>
#include <cstring>
#include <memory>

#include "hwcheck/check_hardware.h"
#include "hwcheck/hardware_verdict.h"
#include "platform/display_devices.h"
#include "platform/machine_registry.h"

namespace {

// One key of the machine registry at a time, as the verdict reads it.
class RegistryKeyAccess : public MachineKeyAccess {
  public:
    bool OpenKey(const std::string& keyPath) override {
        key_ = platform::RegistryKey::Open(keyPath);
        return key_ != nullptr;
    }
    bool QueryDword(const std::string& valueName, std::uint32_t& value) override {
        uint8_t data[4];
        uint32_t size = sizeof data;
        if (key_ == nullptr || !key_->Query(valueName, data, &size))
            return false;
        value = 0;
        std::memcpy(&value, data, size);
        return true;
    }
    bool CloseKey() override {
        const bool closed = key_ != nullptr && key_->Close();
        key_.reset();
        return closed;
    }

  private:
    std::unique_ptr<platform::RegistryKey> key_;
};

}  // namespace

bool CheckHardware() {
    return CheckHardware(nullptr);
}

bool CheckHardware(std::string* adapter) {
    try {
        RegistryKeyAccess registry;
        return JudgeHardware(
            [](unsigned index, platform::DisplayDevice& device) {
                return platform::EnumDisplayDevice(index, device);
            },
            registry, adapter);
    } catch (...) {
        return true;  // a check that cannot run does not hold the machine back
    }
}
