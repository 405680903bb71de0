/*
 * Decides from the first display's adapter whether the machine may run the animation.
 * JudgeHardware enumerates devices until it finds that display, tests the adapter's name, and only
 * if the name passes looks for an acceleration value under its registry key. Exceptions from the
 * callbacks end in a favourable verdict.
 */
#include "hwcheck/hardware_verdict.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view kFirstDisplay = "\\\\.\\DISPLAY1";
constexpr std::string_view kRegistryMachinePrefix = "\\Registry\\Machine\\";
constexpr const char* kAccelerationValue = "Acceleration.Level";
constexpr std::string_view kRadeonFamily = "RADEON";

// Tried in this order against the upper-case name.
constexpr std::array<std::string_view, 21> kRejectedRadeonModels = {
    "9000", "9100", "9150", "8500", "8550", "9250", "9200", "9700",  "9800",  "9500", "9550",
    "9600", "9650", "X300", "X500", "X550", "X600", "X700", "X1000", "X1050", "X1550"};

// Searched in the name as reported, letter case counting.
constexpr std::array<std::string_view, 3> kRejectedNameParts = {"MX", "mx", "440"};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Changes only ASCII letters, so the result does not depend on the locale.
std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Model numbers count only together with the family name: "Radeon x1050" is rejected through its
// upper-case copy, but "x1050" alone passes. The name parts apply to every adapter and use the
// original spelling, so "Mx" does not match.
bool NameRejected(const std::string& name) {
    const std::string upper = AsciiUpper(name);
    if (Contains(upper, kRadeonFamily)) {
        for (std::string_view model : kRejectedRadeonModels) {
            if (Contains(upper, model)) {
                return true;
            }
        }
    }
    for (std::string_view part : kRejectedNameParts) {
        if (Contains(name, part)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool JudgeHardware(const DisplayDeviceEnumerator& enumerate, MachineKeyAccess& registry,
                   std::string* adapter) {
    try {
        platform::DisplayDevice device;
        // Ends only at a match or when the enumerator returns false, so an enumerator must report
        // the end of its list.
        for (unsigned index = 0;; ++index) {
            if (!enumerate(index, device)) {
                return true;  // a machine without the first display is not judged
            }
            if (device.deviceName == kFirstDisplay) {
                break;
            }
        }

        // Refers to the device the loop stopped at, so the name handed out is that of the first
        // display's adapter.
        auto reject = [&] {
            if (adapter != nullptr) {
                *adapter = device.deviceString;
            }
            return false;
        };
        if (NameRejected(device.deviceString)) {
            return reject();
        }

        std::string keyPath = device.deviceKey;
        // OpenKey expects a path below the machine root: "\Registry\Machine\System\Video" becomes
        // "System\Video". A path without this exact prefix is passed on unchanged.
        if (keyPath.compare(0, kRegistryMachinePrefix.size(), kRegistryMachinePrefix) == 0) {
            keyPath.erase(0, kRegistryMachinePrefix.size());
        }
        if (!registry.OpenKey(keyPath)) {
            return true;
        }
        std::uint32_t level = 0;
        // A missing value is the favourable case; the key still has to be closed, but the result
        // of closing it no longer matters.
        if (!registry.QueryDword(kAccelerationValue, level)) {
            registry.CloseKey();
            return true;
        }
        // Only the value's presence counts; its data is not looked at.
        return registry.CloseKey() ? reject() : true;
    } catch (...) {
        return true;
    }
}
