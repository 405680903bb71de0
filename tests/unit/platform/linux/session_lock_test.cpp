#include "platform/linux/wayland/session_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::wayland::SessionLock;
using Outcome = SessionLock::Outcome;

constexpr const char* kDisplay = "wayland-1";
constexpr const char* kLockName = "qoravex-blobs-wayland-1.lock";

class SessionLockTest : public ::testing::Test {
  public:
    SessionLockTest() {
        std::string pattern = (fs::temp_directory_path() / "blobs-lock-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        runtime_ = root_ / "runtime";
        fs::create_directory(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    }
    ~SessionLockTest() override { fs::remove_all(root_); }

    std::string Runtime() const { return runtime_.string(); }
    std::string LockPath() const { return (runtime_ / kLockName).string(); }

    fs::path root_, runtime_;
};

TEST_F(SessionLockTest, OneSaverPerDisplayAndAFileLeftBehindStopsNobody) {
    {
        const SessionLock first(Runtime().c_str(), kDisplay);
        ASSERT_EQ(first.outcome(), Outcome::Taken);
        EXPECT_EQ(SessionLock(Runtime().c_str(), kDisplay).outcome(), Outcome::HeldByAnother);
        // The same socket named by its full path is the same display.
        for (const std::string& path : {Runtime() + "/" + kDisplay, Runtime() + "//" + kDisplay}) {
            EXPECT_EQ(SessionLock(Runtime().c_str(), path.c_str()).outcome(),
                      Outcome::HeldByAnother)
                << path;
            EXPECT_EQ(SessionLock((Runtime() + "/").c_str(), path.c_str()).outcome(),
                      Outcome::HeldByAnother)
                << path;
        }
        // Another display of the same user has its own lock.
        EXPECT_EQ(SessionLock(Runtime().c_str(), "wayland-2").outcome(), Outcome::Taken);
        struct stat info {};
        ASSERT_EQ(lstat(LockPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u) << "the lock file is the user's alone";
    }
    // The file of a saver that ended (or was killed) is still there; it holds no lock.
    ASSERT_TRUE(fs::exists(LockPath()));
    EXPECT_EQ(SessionLock(Runtime().c_str(), kDisplay).outcome(), Outcome::Taken);
}

TEST_F(SessionLockTest, NoRuntimeFolderMeansNoLock) {
    const std::string missing = (root_ / "missing").string();
    for (const char* folder :
         {static_cast<const char*>(nullptr), "", "relative/runtime", missing.c_str()}) {
        EXPECT_EQ(SessionLock(folder, kDisplay).outcome(), Outcome::Unavailable)
            << (folder ? folder : "(unset)");
    }
    EXPECT_FALSE(fs::exists(missing));
}

// What another user (or a program of theirs) may have put in place of the runtime folder or
// of the lock file: the saver takes no lock there (it runs without one), follows no link and
// opens nothing else.
TEST_F(SessionLockTest, APlantedFolderOrFileIsNotUsed) {
    const fs::path target = root_ / "target";
    struct Case {
        const char* name;
        std::function<void(SessionLockTest&)> plant;
        bool runtimeIsLink;  // the folder given is `root_/link`
        bool needsRoot;      // files of another user can only be made by root
    };
    const Case cases[] = {
        {"runtime folder others can write to",
         [](SessionLockTest& t) {
             fs::permissions(t.runtime_, fs::perms::all, fs::perm_options::replace);
         },
         false, false},
        {"runtime folder a link to a folder of the user's",
         [](SessionLockTest& t) { fs::create_directory_symlink(t.runtime_, t.root_ / "link"); },
         true, false},
        {"lock name a link to another file",
         [target](SessionLockTest& t) {
             std::ofstream(target) << "kept";
             fs::create_symlink(target, t.LockPath());
         },
         false, false},
        {"lock name a dangling link",
         [target](SessionLockTest& t) { fs::create_symlink(target, t.LockPath()); }, false, false},
        {"lock name a FIFO",
         [](SessionLockTest& t) { ASSERT_EQ(mkfifo(t.LockPath().c_str(), 0666), 0); }, false,
         false},
        {"lock name a folder", [](SessionLockTest& t) { fs::create_directory(t.LockPath()); },
         false, false},
        {"runtime folder of another user",
         [](SessionLockTest& t) { ASSERT_EQ(chown(t.Runtime().c_str(), 65534, 65534), 0); }, false,
         true},
        {"lock file of another user, held by them",
         [](SessionLockTest& t) {
             std::ofstream(t.LockPath()) << "";
             ASSERT_EQ(chown(t.LockPath().c_str(), 65534, 65534), 0);
             ASSERT_EQ(chmod(t.LockPath().c_str(), 0666), 0);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            continue;
        }
        fs::remove_all(runtime_);
        fs::remove_all(target);
        fs::remove(root_ / "link");
        fs::create_directory(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        c.plant(*this);
        // A planted file held by its owner would keep every saver from starting.
        const int planted = open(LockPath().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (planted >= 0) {
            flock(planted, LOCK_EX | LOCK_NB);
        }
        const std::string folder = c.runtimeIsLink ? (root_ / "link").string() : Runtime();
        EXPECT_EQ(SessionLock(folder.c_str(), kDisplay).outcome(), Outcome::Unavailable);
        if (planted >= 0) {
            close(planted);
        }
        if (fs::exists(target)) {
            std::ifstream in(target);
            std::string bytes;
            in >> bytes;
            EXPECT_EQ(bytes, "kept");
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "a link's target was made";
        }
    }
}

}  // namespace
