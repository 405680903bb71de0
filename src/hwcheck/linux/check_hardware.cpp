/*
 * Judges this machine's display hardware by handing the common verdict two sources: devices
 * enumerated from the sysfs root with the PCI ids path, and a registry told up front whether
 * LIBGL_ALWAYS_SOFTWARE forces software rendering.
 */
#include "hwcheck/check_hardware.h"

#include <cstdlib>

#include "hwcheck/hardware_verdict.h"
#include "hwcheck/linux/adapter_registry.h"
#include "platform/linux/display_devices.h"

bool CheckHardware() {
    return CheckHardware(nullptr);
}

bool CheckHardware(std::string* adapter) {
    try {
        AdapterRegistry registry(SoftwareRenderingRequested(std::getenv("LIBGL_ALWAYS_SOFTWARE")));
        const std::string sysfsRoot = platform::SysfsRoot();
        const std::string pciIds = platform::PciIdsPath();
        return JudgeHardware(
            [&](unsigned index, platform::DisplayDevice& device) {
                return platform::EnumDisplayDevice(sysfsRoot, pciIds, index, device);
            },
            registry, adapter);
    } catch (...) {
        return true;  // a check that cannot run does not hold the machine back
    }
}
