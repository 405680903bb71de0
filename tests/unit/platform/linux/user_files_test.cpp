/*
 * Checks which folders the settings and the log go to, and how those folders are made. The choice
 * of folders is tested with plain strings: the program's folder decides between a portable and an
 * installed copy, and only the installed one looks at the variables and the home folder. The
 * creation tests work on real folders below the temporary folder, with the process id in the name
 * so that parallel runs do not meet. They touch the umask and the user id, so one puts the mask
 * back and the other changes user in a child process.
 */
#include "platform/linux/user_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::UserFileFoldersFor;

// The path has to be absolute and end in the whole components lib/qoravex-blobs/. A folder below
// that one, or a longer name with the same ending, does not count.
TEST(UserFilesTest, InstalledIsTheInstalledLayoutsProgramFolder) {
    EXPECT_TRUE(platform::IsInstalledProgramFolder("/usr/lib/qoravex-blobs/"));
    EXPECT_TRUE(platform::IsInstalledProgramFolder("/opt/x/lib/qoravex-blobs/"));
    EXPECT_TRUE(platform::IsInstalledProgramFolder("/home/u/.local/lib/qoravex-blobs/"));
    EXPECT_FALSE(platform::IsInstalledProgramFolder("/home/u/build/bin/"));
    EXPECT_FALSE(platform::IsInstalledProgramFolder("/usr/lib/qoravex-blobs/bin/"));
    EXPECT_FALSE(platform::IsInstalledProgramFolder("/usr/lib/other-qoravex-blobs/"));
    EXPECT_FALSE(platform::IsInstalledProgramFolder("lib/qoravex-blobs/"));
    EXPECT_FALSE(platform::IsInstalledProgramFolder(""));
}

TEST(UserFilesTest, PortableCopyKeepsItsFilesBesideItself) {
    const auto folders = UserFileFoldersFor("/home/u/saver/", "/x/config", "/x/state", "/home/u");
    EXPECT_EQ(folders.settings, "/home/u/saver/");
    EXPECT_EQ(folders.log, "/home/u/saver/");
}

TEST(UserFilesTest, InstalledCopyUsesTheXdgFolders) {
    struct Case {
        const char* config;
        const char* state;
        const char* home;
        const char* settings;
        const char* log;
    };
    // Each variable is resolved by itself: in the last row the relative home leaves the settings
    // without a folder, while the absolute /s still gives the log one.
    const Case cases[] = {
        {"/x/config", "/x/state/", "/home/u", "/x/config/qoravex-blobs/",
         "/x/state/qoravex-blobs/"},
        // Unset, empty or relative variables fall back to the defaults under the home folder.
        {nullptr, nullptr, "/home/u", "/home/u/.config/qoravex-blobs/",
         "/home/u/.local/state/qoravex-blobs/"},
        {"", "", "/home/u/", "/home/u/.config/qoravex-blobs/",
         "/home/u/.local/state/qoravex-blobs/"},
        {"rel/config", "./state", "/root", "/root/.config/qoravex-blobs/",
         "/root/.local/state/qoravex-blobs/"},
        {nullptr, nullptr, "/", "/.config/qoravex-blobs/", "/.local/state/qoravex-blobs/"},
        // Nothing absolute to go by: no folder.
        {nullptr, nullptr, nullptr, "", ""},
        {nullptr, "/s", "relative", "", "/s/qoravex-blobs/"},
    };
    for (const Case& c : cases) {
        const auto folders =
            UserFileFoldersFor("/usr/lib/qoravex-blobs/", c.config, c.state, c.home);
        EXPECT_EQ(folders.settings, c.settings) << (c.config ? c.config : "(unset)");
        EXPECT_EQ(folders.log, c.log) << (c.state ? c.state : "(unset)");
    }
}

TEST(UserFilesTest, MakeUserFolderCreatesMissingFoldersWithMode0700) {
    const fs::path base =
        fs::temp_directory_path() / ("blobs_user_files_" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    chmod(base.c_str(), 0755);
    // A fixed mask makes the modes below independent of the environment. With 022 a plain 0777
    // request would end as 0755, so 0700 has to come from the function itself.
    const mode_t oldMask = umask(022);

    const fs::path folder = base / "state" / "qoravex-blobs";
    EXPECT_TRUE(platform::MakeUserFolder(folder.string() + "/"));
    // The parent made on the way must be as private as the folder asked for.
    for (const fs::path& made : {base / "state", folder}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
    // Existing folders are left as they are; a second call succeeds.
    struct stat info {};
    ASSERT_EQ(stat(base.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_TRUE(platform::MakeUserFolder(folder.string()));

    // A file in the way is no folder.
    const fs::path file = base / "file";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_FALSE(platform::MakeUserFolder((file / "sub").string()));
    EXPECT_FALSE(platform::MakeUserFolder(""));

    // The mask belongs to the whole process, so later tests would inherit it.
    umask(oldMask);
    fs::remove_all(base);
}

// A folder that may not be written is reported as such, not as a missing folder: the
// superuser's tests check it as an ordinary user, in a child process.
TEST(UserFilesTest, MakeUserFolderTellsWhyItFailed) {
    const fs::path base =
        fs::temp_directory_path() / ("blobs_user_files_ro_" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "config");
    chmod(base.c_str(), 0755);
    // Mode 0555 lets others enter the folder but not create anything in it.
    chmod((base / "config").c_str(), 0555);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        std::error_code error;
        const bool made =
            platform::MakeUserFolder((base / "config" / "qoravex-blobs/").string(), &error);
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise run or print twice.
        _exit(!made && error == std::errc::permission_denied ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The raw status is printed; on Linux exit code 1 shows as 256 and 2 as 512.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::error_code error;
    EXPECT_FALSE(platform::MakeUserFolder("", &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    fs::remove_all(base);
}

}  // namespace
