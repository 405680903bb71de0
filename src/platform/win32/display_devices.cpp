// Display devices on Windows: EnumDisplayDevicesW, as the hardware check asks for them (no
// device name, the index, no flags). The device key it reports ("\Registry\Machine\...")
// without that prefix names the adapter's key below HKEY_LOCAL_MACHINE.

#include <windows.h>

#include "platform/display_devices.h"
#include "platform/win32/wide_string.h"

namespace platform {

bool EnumDisplayDevice(unsigned index, DisplayDevice& device) {
    DISPLAY_DEVICEW info{};
    info.cb = sizeof info;
    if (EnumDisplayDevicesW(nullptr, index, &info, 0) != TRUE)
        return false;
    // The fields are fixed arrays; take them up to their NUL or their end.
    auto text = [](const WCHAR* field, size_t capacity) {
        return win32::Narrow(std::wstring_view(field, wcsnlen(field, capacity)));
    };
    device.deviceName = text(info.DeviceName, std::size(info.DeviceName));
    device.deviceString = text(info.DeviceString, std::size(info.DeviceString));
    device.deviceKey = text(info.DeviceKey, std::size(info.DeviceKey));
    return true;
}

}  // namespace platform
