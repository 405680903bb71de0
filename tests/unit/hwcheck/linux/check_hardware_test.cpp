// CheckHardware on this machine's stand-ins: sysfs trees, the PCI ids database and the
// registry file, all pointed at fixtures through the environment.

#include "hwcheck/check_hardware.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "hwcheck/linux/adapter_registry.h"
#include "support/portable_test.h"

namespace {

const std::string kFixtures = BLOBS_SOURCE_DIR "/tests/unit/platform/linux/fixtures";

class CheckHardwareTest : public testing::Test {
  protected:
    void SetUp() override {
        test_support::SetEnv("BLOBS_PCI_IDS", kFixtures + "/pci.ids");
        test_support::UnsetEnv("LIBGL_ALWAYS_SOFTWARE");
    }
    void TearDown() override {
        test_support::UnsetEnv("BLOBS_SYSFS_ROOT");
        test_support::UnsetEnv("BLOBS_PCI_IDS");
        test_support::UnsetEnv("BLOBS_REGISTRY_FILE");
        test_support::UnsetEnv("LIBGL_ALWAYS_SOFTWARE");
    }

    static bool Check(const std::string& adapter, const std::string& registry) {
        test_support::SetEnv("BLOBS_SYSFS_ROOT", kFixtures + "/" + adapter);
        test_support::SetEnv("BLOBS_REGISTRY_FILE", kFixtures + "/registry/" + registry);
        return CheckHardware();
    }
};

TEST_F(CheckHardwareTest, VerdictTable) {
    struct Case {
        const char* sysfs;     // tree under fixtures/
        const char* registry;  // file under fixtures/registry/
        bool suitable;
    };
    const Case cases[] = {
        {"adapters/radeon-9600-series", "no-adapter-key", false},
        {"adapters/ati-radeon-x1300", "no-adapter-key", true},
        {"adapters/radeon-x1550-series", "no-adapter-key", false},
        {"adapters/geforce4-mx-440", "no-adapter-key", false},
        {"adapters/geforce4-ti-4400", "no-adapter-key", false},
        {"adapters/geforce-mx-5000", "no-adapter-key", true},  // "Mx" passes
        {"adapters/firegl-x1550", "no-adapter-key", true},     // a number without RADEON
        // no DRM devices at all (a container): no "\\.\DISPLAY1", not judged
        {"registry", "acceleration-0", true},
        {"adapters/geforce-fx-5200", "acceleration-0", false},      // present with data 0
        {"adapters/geforce-fx-5200", "acceleration-absent", true},  // only other cards have it
        {"adapters/geforce-fx-5200", "acceleration-text", true},    // longer than 4 bytes
        {"adapters/geforce-fx-5200", "no-such-file", true},         // no registry file
        {"adapters/radeon-9600-series", "acceleration-absent", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sysfs) + " with " + c.registry);
        EXPECT_EQ(Check(c.sysfs, c.registry), c.suitable);
    }
}

// Forcing software rendering lowers the acceleration of every adapter, with or without the
// key in the registry file; it does not rescue a rejected name or judge a missing display.
TEST_F(CheckHardwareTest, SoftwareRenderingMarksAccelerationLowered) {
    struct Case {
        const char* value;
        const char* sysfs;
        const char* registry;
        bool suitable;
    };
    const Case cases[] = {
        {"1", "adapters/geforce-fx-5200", "no-adapter-key", false},
        {"true", "adapters/geforce-fx-5200", "acceleration-absent", false},
        {"YES", "adapters/geforce-fx-5200", "acceleration-text", false},
        {"0", "adapters/geforce-fx-5200", "no-adapter-key", true},
        {"false", "adapters/geforce-fx-5200", "no-adapter-key", true},
        {"", "adapters/geforce-fx-5200", "no-adapter-key", true},
        {"1", "registry", "no-adapter-key", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LIBGL_ALWAYS_SOFTWARE=") + c.value + " " + c.sysfs + " " +
                     c.registry);
        test_support::SetEnv("LIBGL_ALWAYS_SOFTWARE", c.value);
        EXPECT_EQ(Check(c.sysfs, c.registry), c.suitable);
    }
}

TEST(SoftwareRenderingRequested, MesaSpellings) {
    for (const char* yes : {"1", "true", "TRUE", "True", "y", "Y", "yes", "Yes"}) {
        EXPECT_TRUE(SoftwareRenderingRequested(yes)) << yes;
    }
    for (const char* no : {"0", "false", "no", "", " 1", "1 ", "yess", "2"}) {
        EXPECT_FALSE(SoftwareRenderingRequested(no)) << no;
    }
    EXPECT_FALSE(SoftwareRenderingRequested(nullptr));
}

}  // namespace
