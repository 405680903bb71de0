/*
 * Runs ReplaceFileContent against the real file system and checks what is left on disk: content,
 * permission bits, file type and the number of folder entries. The fixture gives each test a new
 * temporary folder and removes it afterwards; its helpers set up a starting file and read back its
 * bytes or mode. Successful calls, refusals that must leave the old content, and links and devices
 * as targets are covered. Failures are judged by the std::error_code passed to the call.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class ReplaceFileContentTest : public ::testing::Test {
  protected:
    ReplaceFileContentTest() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "blobs-replace-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    ~ReplaceFileContentTest() override {
        // A test may have taken write permission from the folder; without it back, remove_all
        // could not delete the entries inside.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void Write(const std::string& path, const std::string& bytes, mode_t mode) {
        std::ofstream(path, std::ios::binary) << bytes;
        // The mode is set after the file is written, so the creation mask cannot alter it and a
        // read-only mode such as 0444 does not block the write.
        chmod(path.c_str(), mode);
    }
    static mode_t Mode(const std::string& path) {
        struct stat info {};
        // lstat describes a link itself, where stat would follow it and hide that the path is
        // still a link.
        lstat(path.c_str(), &info);
        return info.st_mode;
    }
    // Entries of the folder: a failed or finished replace leaves no temporary file.
    size_t Entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
    std::error_code error;
};

TEST_F(ReplaceFileContentTest, ReplacesAndKeepsThePermissions) {
    const std::string path = Path("Blobs.scr.settings");
    // The old content is far longer than the new, so a leftover tail would show up in the
    // comparison.
    Write(path, std::string(5000, 'x'), 0640);
    ASSERT_TRUE(ReplaceFileContent(path, "new", error)) << error.message();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Mode(path) & 07777, 0640u);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFileContentTest, NewFileFollowsTheCreationMask) {
    const mode_t previous = umask(027);
    const std::string path = Path("new");
    const bool ok = ReplaceFileContent(path, "abc", error);
    // The mask belongs to the whole process, so it is restored before the first ASSERT, which
    // could leave the test early. With 027, the usual 0666 for a new file becomes 0640.
    umask(previous);
    ASSERT_TRUE(ok) << error.message();
    EXPECT_EQ(Read(path), "abc");
    EXPECT_EQ(Mode(path) & 07777, 0640u);
}

TEST_F(ReplaceFileContentTest, ReadOnlyFileIsRefusedForEveryUser) {
    const std::string path = Path("s");
    Write(path, "old", 0444);
    EXPECT_FALSE(ReplaceFileContent(path, "new", error));
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFileContentTest, UnwritableFolderFailsAndLeavesTheFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes into any folder";
    }
    const std::string path = Path("s");
    Write(path, "old", 0644);
    chmod(dir_.c_str(), 0555);
    EXPECT_FALSE(ReplaceFileContent(path, "new", error));
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(Read(path), "old");
}

TEST_F(ReplaceFileContentTest, LinkStaysALinkAndItsTargetIsReplaced) {
    const std::string target = Path("real");
    const std::string link = Path("link");
    Write(target, "old", 0600);
    fs::create_symlink(target, link);
    ASSERT_TRUE(ReplaceFileContent(link, "new", error)) << error.message();
    EXPECT_TRUE(S_ISLNK(Mode(link)));
    EXPECT_EQ(Read(target), "new");
    // The two entries are the link and its target.
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(ReplaceFileContentTest, MissingFolderAndDevices) {
    EXPECT_FALSE(ReplaceFileContent(Path("no/such/folder/s"), "x", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // A device is written in place, never renamed over.
    ASSERT_TRUE(ReplaceFileContent("/dev/null", "x", error)) << error.message();
    EXPECT_TRUE(S_ISCHR(Mode("/dev/null")));
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(ReplaceFileContent("/dev/full", "x", error)) << "a full disk is no success";
        EXPECT_EQ(error, std::errc::no_space_on_device);
        EXPECT_TRUE(S_ISCHR(Mode("/dev/full")));
    }
}

}  // namespace
