#pragma once

// The display devices of this machine, as the hardware check asks for them: the adapter of
// each display in order, the first display first.
//
// Each platform implements EnumDisplayDevice (platform/linux/display_devices.cpp reads the DRM
// cards in sysfs, platform/win32/display_devices.cpp asks EnumDisplayDevicesW). A device's key
// names the adapter's key in the machine registry (machine_registry.h) once its leading
// "\Registry\Machine\" is dropped: per-adapter values such as "Acceleration.Level" live there.

#include <string>

namespace platform {

struct DisplayDevice {
    std::string deviceName;    // "\\.\DISPLAY1", ...
    std::string deviceString;  // adapter name
    std::string deviceKey;     // "\Registry\Machine\SYSTEM\...", the adapter's registry key
};

// Fills `device` with the display device number `index` (0 = the first). Returns false when
// there is no such device, including when the devices cannot be read at all.
bool EnumDisplayDevice(unsigned index, DisplayDevice& device);

}  // namespace platform
