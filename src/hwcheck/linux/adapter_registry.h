#pragma once

// The machine registry as the hardware check reads it: the registry file, plus an
// "Acceleration.Level" value under every display adapter's key while software rendering is
// forced (LIBGL_ALWAYS_SOFTWARE set true), which is what lowered acceleration means here.

#include <memory>

#include "hwcheck/hardware_verdict.h"
#include "platform/machine_registry.h"

// True when `value` (the text of LIBGL_ALWAYS_SOFTWARE, or null) asks for software
// rendering: "1", "true", "y" or "yes", letters in any case, as Mesa reads it.
bool SoftwareRenderingRequested(const char* value);

class AdapterRegistry : public MachineKeyAccess {
  public:
    explicit AdapterRegistry(bool softwareRendering) : softwareRendering_(softwareRendering) {}

    bool OpenKey(const std::string& keyPath) override;
    bool QueryDword(const std::string& valueName, std::uint32_t& value) override;
    bool CloseKey() override;

  private:
    bool softwareRendering_;
    std::unique_ptr<platform::RegistryKey> key_;  // the key as the file holds it
    bool adapterKey_ = false;                     // the open key is a display adapter's
    bool open_ = false;
};
