#include "hwcheck/hardware_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kAdapterKey =
    "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Control\\Video\\card0\\0000";

// A registry that records what the verdict asks and answers as configured.
class FakeRegistry : public MachineKeyAccess {
  public:
    bool keyExists = true;
    bool valuePresent = false;
    bool closeSucceeds = true;

    std::vector<std::string> calls;

    bool OpenKey(const std::string& keyPath) override {
        calls.push_back("open " + keyPath);
        return keyExists;
    }
    bool QueryDword(const std::string& valueName, std::uint32_t& value) override {
        calls.push_back("query " + valueName);
        if (valuePresent) {
            value = 0;
        }
        return valuePresent;
    }
    bool CloseKey() override {
        calls.push_back("close");
        return closeSucceeds;
    }
};

DisplayDeviceEnumerator Devices(std::vector<platform::DisplayDevice> devices) {
    return [devices](unsigned index, platform::DisplayDevice& device) {
        if (index >= devices.size()) {
            return false;
        }
        device = devices[index];
        return true;
    };
}

DisplayDeviceEnumerator FirstDisplay(const std::string& adapter) {
    return Devices({{"\\\\.\\DISPLAY1", adapter, kAdapterKey}});
}

TEST(HardwareVerdict, AdapterNames) {
    struct Case {
        const char* adapter;
        bool suitable;
    };
    const Case cases[] = {
        {"RADEON 9600 SERIES", false},
        {"ATI Radeon X1300", true},  // not a rejected model
        {"RADEON X1550 Series", false},
        {"ATI radeon 9000", false},  // the family word in any letter case
        {"Radeon x1050", false},     // the model searched in the upper-case copy
        {"NVIDIA GeForce4 MX 440", false},
        {"NVIDIA GeForce4 Ti 4400", false},  // contains "440"
        {"NVIDIA Quadro mx", false},         // "mx" as written
        {"NVIDIA GeForce Mx 5000", true},    // "Mx" is neither "MX" nor "mx"
        {"ATI FireGL 9600", true},           // a rejected number without the family word
        {"Intel HD Graphics 620", true},
        {"", true},
        {"Caf\xc3\xa9 \xff\xfe Adapter", true},  // odd bytes are just bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        FakeRegistry registry;
        std::string told = "untouched";
        EXPECT_EQ(JudgeHardware(FirstDisplay(c.adapter), registry, &told), c.suitable);
        // The adapter is named only with a rejection.
        EXPECT_EQ(told, c.suitable ? "untouched" : c.adapter);
    }
}

// The name is judged before the registry is asked; a rejected name never opens a key.
TEST(HardwareVerdict, RejectedNameSkipsRegistry) {
    FakeRegistry registry;
    registry.valuePresent = true;
    EXPECT_FALSE(JudgeHardware(FirstDisplay("RADEON 9800 PRO"), registry));
    EXPECT_TRUE(registry.calls.empty());
}

TEST(HardwareVerdict, AccelerationLevelSteps) {
    struct Case {
        const char* what;
        bool keyExists;
        bool valuePresent;
        bool closeSucceeds;
        bool suitable;
    };
    const Case cases[] = {
        {"value present (any data, even 0)", true, true, true, false},
        {"value absent or longer than 4 bytes", true, false, true, true},
        {"adapter key missing", false, false, true, true},
        {"closing the key fails", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRegistry registry;
        registry.keyExists = c.keyExists;
        registry.valuePresent = c.valuePresent;
        registry.closeSucceeds = c.closeSucceeds;
        std::string told;
        EXPECT_EQ(JudgeHardware(FirstDisplay("ATI Radeon X1300"), registry, &told), c.suitable);
        EXPECT_EQ(told, c.suitable ? "" : "ATI Radeon X1300");
        ASSERT_FALSE(registry.calls.empty());
        // the key below the machine root, without "\Registry\Machine\"
        EXPECT_EQ(registry.calls[0], "open SYSTEM\\CurrentControlSet\\Control\\Video\\card0\\0000");
        if (c.keyExists) {
            EXPECT_EQ(registry.calls[1], "query Acceleration.Level");
            EXPECT_EQ(registry.calls.back(), "close");  // an opened key is always closed
        }
    }
}

TEST(HardwareVerdict, FindsFirstDisplayByExactName) {
    FakeRegistry registry;
    // DISPLAY1 listed second is still the one judged
    EXPECT_FALSE(JudgeHardware(Devices({{"\\\\.\\DISPLAY2", "Intel HD Graphics", kAdapterKey},
                                        {"\\\\.\\DISPLAY1", "GeForce4 MX 440", kAdapterKey}}),
                               registry));
    // no device named exactly "\\.\DISPLAY1": not judged
    for (const char* name : {"\\\\.\\display1", "\\\\.\\DISPLAY10", "DISPLAY1", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(JudgeHardware(Devices({{name, "GeForce4 MX 440", kAdapterKey}}), registry));
    }
    EXPECT_TRUE(JudgeHardware(Devices({}), registry));
    EXPECT_TRUE(registry.calls.empty());
}

}  // namespace
