#include "platform/linux/display_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kFixtures = BLOBS_SOURCE_DIR "/tests/unit/platform/linux/fixtures";
const std::string kPciIds = kFixtures + "/pci.ids";

std::vector<platform::DisplayDevice> AllDevices(const std::string& root) {
    std::vector<platform::DisplayDevice> devices;
    platform::DisplayDevice device;
    for (unsigned i = 0; platform::EnumDisplayDevice(root, kPciIds, i, device); ++i) {
        devices.push_back(device);
    }
    return devices;
}

// Cards come in number order (card10 after card2); connectors, render nodes, the version file
// and names that are not "card<digits>" are no devices.
TEST(DisplayDevices, CardsInNumberOrderWithNamesAndKeys) {
    const auto devices = AllDevices(kFixtures + "/sysfs-cards");
    ASSERT_EQ(devices.size(), 4u);

    struct Expected {
        const char* name;
        const char* adapter;
        const char* key;
    };
    const Expected expected[] = {
        {"\\\\.\\DISPLAY1", "NVIDIA Corporation GeForce FX 5200",
         "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Control\\Video\\card0\\0000"},
        // ids the database does not list: the kernel driver's name
        {"\\\\.\\DISPLAY2", "radeon",
         "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Control\\Video\\card1\\0000"},
        // a vendor file that holds no id: the kernel driver's name
        {"\\\\.\\DISPLAY3", "simple-framebuffer",
         "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Control\\Video\\card2\\0000"},
        {"\\\\.\\DISPLAY4", "ATI Technologies RADEON 9600 SERIES",
         "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Control\\Video\\card10\\0000"},
    };
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(devices[i].deviceName, expected[i].name);
        EXPECT_EQ(devices[i].deviceString, expected[i].adapter);
        EXPECT_EQ(devices[i].deviceKey, expected[i].key);
    }
}

TEST(DisplayDevices, NoDrmClassMeansNoDevices) {
    platform::DisplayDevice device;
    EXPECT_FALSE(platform::EnumDisplayDevice(kFixtures + "/no-such-root", kPciIds, 0, device));
    // a container's sysfs has no DRM class either
    EXPECT_FALSE(platform::EnumDisplayDevice(kFixtures, kPciIds, 0, device));
}

TEST(DisplayDevices, MissingDatabaseFallsBackToDriverName) {
    platform::DisplayDevice device;
    ASSERT_TRUE(platform::EnumDisplayDevice(kFixtures + "/sysfs-cards", kFixtures + "/none.ids", 0,
                                            device));
    EXPECT_EQ(device.deviceString, "nouveau");
    // no database entry and no driver: no name at all
    ASSERT_TRUE(platform::EnumDisplayDevice(kFixtures + "/sysfs-cards", kFixtures + "/none.ids", 3,
                                            device));
    EXPECT_EQ(device.deviceString, "");
}

TEST(DisplayDevices, DatabaseLookup) {
    struct Case {
        unsigned vendor;
        unsigned device;
        const char* name;
    };
    const Case cases[] = {
        {0x1002, 0x7188, "ATI Technologies RADEON X1550 Series"},
        // the same device id under another vendor names that vendor's device
        {0x10de, 0x7188, "NVIDIA Corporation Not the ATI device"},
        // a subsystem line is not a device line
        {0x1002, 0x1002, ""},
        // the vendor's list ends before the wanted device
        {0x1002, 0x0171, ""},
        // unknown vendor; class lines at the end are not vendors
        {0x0003, 0x0000, ""},
        // odd bytes in a name are kept as they are
        {0x1234, 0x0001, "Odd Bytes Corp Caf\xc3\xa9 \xff\xfe mx Adapter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::LookupPciName(kPciIds, c.vendor, c.device), c.name);
    }
}

TEST(DisplayDevices, AdapterKeyPaths) {
    EXPECT_EQ(platform::DisplayAdapterKeyPath("card3"),
              "SYSTEM\\CurrentControlSet\\Control\\Video\\card3\\0000");
    EXPECT_TRUE(platform::IsDisplayAdapterKeyPath(
        "SYSTEM\\CurrentControlSet\\Control\\Video\\card12\\0000"));
    for (const char* other : {
             "SYSTEM\\CurrentControlSet\\Control\\Video\\card\\0000",
             "SYSTEM\\CurrentControlSet\\Control\\Video\\card0-HDMI-A-1\\0000",
             "SYSTEM\\CurrentControlSet\\Control\\Video\\card0\\0001",
             "SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz",
             "",
         }) {
        EXPECT_FALSE(platform::IsDisplayAdapterKeyPath(other)) << other;
    }
}

}  // namespace
