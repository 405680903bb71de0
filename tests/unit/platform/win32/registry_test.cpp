// The registry, read only, through the real Windows registry: values of any type read as
// at most four bytes, and the first display's adapter key with and without
// "Acceleration.Level". The tests set their values with RegSetValueExW under keys of their
// own and remove them again.

#include <gtest/gtest.h>

#include <cstring>

#include "hwcheck/check_hardware.h"
#include "platform/display_devices.h"
#include "platform/machine_registry.h"
#include "support/win32/scratch.h"

namespace {

using namespace win32test;

// A key of the test's own below HKEY_LOCAL_MACHINE, deleted with the object.
class TestKey {
  public:
    TestKey() : path_("SOFTWARE\\QoravexBlobsTests\\Run" + std::to_string(GetCurrentProcessId())) {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(path_).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key_, nullptr);
    }
    ~TestKey() {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QoravexBlobsTests");
    }
    void Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    HKEY key_ = nullptr;
};

bool QueryDword(const std::string& key, const char* name, uint32_t& value) {
    std::unique_ptr<platform::RegistryKey> handle = platform::RegistryKey::Open(key);
    if (handle == nullptr)
        return false;
    uint8_t data[4];
    uint32_t size = sizeof data;
    const bool queried = handle->Query(name, data, &size);
    const bool closed = handle->Close();
    if (queried)
        std::memcpy(&value, data, sizeof value);
    return queried && closed;
}

TEST(MachineRegistry, ValuesReadAsAtMostFourBytesWhateverTheirType) {
    TestKey key;
    const DWORD three = 3;
    key.Set(L"CurLang", REG_DWORD, &three, sizeof three);
    key.Set(L"ShortText", REG_SZ, L"0", 4);  // "0" and its NUL: 4 bytes
    key.Set(L"LongText", REG_SZ, L"123", 8);
    const BYTE two[2] = {7, 0};
    key.Set(L"TwoBytes", REG_BINARY, two, 2);

    const struct {
        const char* name;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"CurLang", true, 3},      {"curlang", true, 3},  // names in any case
        {"ShortText", true, 0x30}, {"LongText", false, 0},
        {"TwoBytes", true, 7},     {"Missing", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t value = 0;
        EXPECT_EQ(QueryDword(key.path(), c.name, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_EQ(platform::RegistryKey::Open(key.path() + "\\Missing"), nullptr);
    auto handle = platform::RegistryKey::Open(key.path());
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->Close());
    EXPECT_FALSE(handle->Close());
}

// The first display and its adapter key, as the hardware check reads them; the adapter's
// "Acceleration.Level" makes the check fail, its absence lets it pass (Wine's adapter name
// holds none of the rejected parts).
TEST(DisplayDevices, FirstDisplayHasAnAdapterKeyWithOrWithoutAccelerationLevel) {
    platform::DisplayDevice device;
    ASSERT_TRUE(platform::EnumDisplayDevice(0, device));
    EXPECT_EQ(device.deviceName, "\\\\.\\DISPLAY1");
    EXPECT_FALSE(device.deviceString.empty());
    const std::string prefix = "\\Registry\\Machine\\";
    ASSERT_EQ(device.deviceKey.substr(0, prefix.size()), prefix);
    const std::string keyPath = device.deviceKey.substr(prefix.size());
    EXPECT_NE(platform::RegistryKey::Open(keyPath), nullptr);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(keyPath).c_str(), 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    RegDeleteValueW(key, L"Acceleration.Level");
    uint32_t level = 99;
    EXPECT_FALSE(QueryDword(keyPath, "Acceleration.Level", level));
    std::string adapter;
    EXPECT_TRUE(CheckHardware(&adapter)) << adapter;
    const DWORD zero = 0;
    ASSERT_EQ(RegSetValueExW(key, L"Acceleration.Level", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&zero), sizeof zero),
              ERROR_SUCCESS);
    EXPECT_TRUE(QueryDword(keyPath, "Acceleration.Level", level));
    EXPECT_EQ(level, 0u);
    EXPECT_FALSE(CheckHardware(&adapter));  // lowered acceleration, whatever its value
    EXPECT_EQ(adapter, device.deviceString);
    RegDeleteValueW(key, L"Acceleration.Level");
    EXPECT_TRUE(CheckHardware());
    RegCloseKey(key);

    platform::DisplayDevice none;
    EXPECT_FALSE(platform::EnumDisplayDevice(1000, none));
}

}  // namespace
