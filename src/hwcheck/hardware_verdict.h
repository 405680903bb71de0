#pragma once

// The rules that judge the first display's adapter, over plain inputs so that tests can hand
// in a made-up device list and registry.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/display_devices.h"

// Read access to one key of the machine registry at a time, as the verdict uses it.
class MachineKeyAccess {
  public:
    virtual ~MachineKeyAccess() = default;
    // Opens `keyPath` (below the machine root) for querying.
    virtual bool OpenKey(const std::string& keyPath) = 0;
    // Reads a value of at most 4 bytes from the open key; fails for longer data.
    virtual bool QueryDword(const std::string& valueName, std::uint32_t& value) = 0;
    // Closes the open key.
    virtual bool CloseKey() = 0;
};

// Fills the device number `index`; false when there is none (the end of the enumeration).
using DisplayDeviceEnumerator = std::function<bool(unsigned index, platform::DisplayDevice&)>;

// True when the machine is suitable for the animation. Every failure to enumerate, open or
// read counts in the machine's favour; only a readable "Acceleration.Level" under the
// adapter's key, closed again without error, fails it besides the name rules.
// When it is false, `adapter` (if not null) receives the name of the judged adapter.
bool JudgeHardware(const DisplayDeviceEnumerator& enumerate, MachineKeyAccess& registry,
                   std::string* adapter = nullptr);
