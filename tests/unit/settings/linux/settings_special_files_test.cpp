// Settings file names that are no regular file, which only Linux makes here: a FIFO (a plain
// open waits on one for good), endless and full devices.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "settings/settings_file.h"
#include "support/portable_test.h"

namespace {

class Fifo {
  public:
    Fifo() : dir_(test_support::MakeTempFolder("settings_fifo_")), path_((dir_ / "fifo").string()) {
        made_ = mkfifo(path_.c_str(), 0600) == 0;
    }
    ~Fifo() { std::filesystem::remove_all(dir_); }
    bool made() const { return made_; }
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path dir_;
    std::string path_;
    bool made_ = false;
};

TEST(WriteSettingsFile, FifoAndFullDeviceReportFalse) {
    SettingsStore store;
    store.Values.ResetToDefaults();
    Fifo fifo;
    ASSERT_TRUE(fifo.made());
    EXPECT_FALSE(WriteSettingsFile(store, fifo.path()));
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(WriteSettingsFile(store, "/dev/full")) << "a full disk is not a success";
    }
}

TEST(ReadSettingsFile, FifoAndEndlessDeviceAreAMissingFile) {
    Fifo fifo;
    ASSERT_TRUE(fifo.made());
    for (const std::string& path : {fifo.path(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        SettingsStore store;
        store.Pictures.Add("/left/over.jpg");
        EXPECT_FALSE(ReadSettingsFile(store, path));
        EXPECT_EQ(store.Pictures.GetCount(), 0u);
        EXPECT_EQ(store.Values.Get("BlobsSpeed"), 60);
    }
}

}  // namespace
