/*
 * Runs ReplaceFileContent on real files in a temporary folder and checks the result together with
 * what is left behind: content, mode, owner, links and stray entries. The fixture makes a new
 * folder for each test and removes it afterwards, and its error member receives the reason of a
 * failed call. Which tests run depends on the user: the unwritable folder is skipped for the
 * superuser, while the tests of ownership and planted links are skipped for everyone else.
 * Covering all of them therefore takes one run as root and one as an ordinary user.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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
    // mkdtemp overwrites the six X characters in place with the name it chose, which is why the
    // pattern is a modifiable string and not a literal.
    ReplaceFileContentTest() {
        std::string pattern = (fs::temp_directory_path() / "blobs-replace-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    ~ReplaceFileContentTest() override {
        // A test may leave the folder at 0555, and nothing can be deleted from a folder without
        // write permission, so the owner's rights come back before remove_all.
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
    // The temporary stream closes at the end of its statement, so the bytes are written before the
    // mode changes. The explicit chmod makes the mode exact whatever the umask is, and lets a file
    // become read-only after it was filled.
    static void Write(const std::string& path, const std::string& bytes, mode_t mode) {
        std::ofstream(path, std::ios::binary) << bytes;
        chmod(path.c_str(), mode);
    }
    // Uses lstat so that a symbolic link reports its own type and not that of its target. The
    // value still holds the file type bits; callers that compare permissions mask it with 07777.
    static mode_t Mode(const std::string& path) {
        struct stat info {};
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
    // The old content is far longer than the new, so a write that did not truncate would leave a
    // tail of x characters. Mode 0640 differs both from the 0600 of mkstemp and from the 0644 of a
    // plain create under umask 022, so it can only match if it was carried over.
    Write(path, std::string(5000, 'x'), 0640);
    ASSERT_TRUE(ReplaceFileContent(path, "new", error)) << error.message();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Mode(path) & 07777, 0640u);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFileContentTest, NewFileFollowsTheCreationMask) {
    // An ordinary create asks for 0666, and 0666 without the bits of 027 is 0640. The mask belongs
    // to the whole process, so it is restored before the first ASSERT, which could leave the test
    // early.
    const mode_t previous = umask(027);
    const std::string path = Path("new");
    const bool ok = ReplaceFileContent(path, "abc", error);
    umask(previous);
    ASSERT_TRUE(ok) << error.message();
    EXPECT_EQ(Read(path), "abc");
    EXPECT_EQ(Mode(path) & 07777, 0640u);
}

TEST_F(ReplaceFileContentTest, ReadOnlyFileIsRefusedForEveryUser) {
    const std::string path = Path("s");
    // Renaming over a file needs write permission on the folder only, and the superuser passes
    // permission checks on the file as well. The refusal must therefore come from the file's own
    // mode.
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
    // The file itself stays writable at 0644, so the expected failure comes from the folder alone:
    // the content must not be written in place when no new file can be made beside it.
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
    // The two entries are the link and its target; a third would be a leftover temporary file.
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(ReplaceFileContentTest, MissingFolderAndDevices) {
    EXPECT_FALSE(ReplaceFileContent(Path("no/such/folder/s"), "x", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // A device is written in place, never renamed over.
    ASSERT_TRUE(ReplaceFileContent("/dev/null", "x", error)) << error.message();
    EXPECT_TRUE(S_ISCHR(Mode("/dev/null")));
    // On Linux /dev/full fails writes with ENOSPC, which imitates a full disk without filling one.
    // It is checked for first because a container may not provide it.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(ReplaceFileContent("/dev/full", "x", error)) << "a full disk is no success";
        EXPECT_EQ(error, std::errc::no_space_on_device);
        EXPECT_TRUE(S_ISCHR(Mode("/dev/full")));
    }
}

TEST_F(ReplaceFileContentTest, DanglingLinkStaysALinkAndItsTargetIsCreated) {
    // Relative targets, through a second link; the target's folder holds the new file.
    fs::create_directory(dir_ / "store");
    fs::create_symlink("store/second", Path("link"));
    // A relative target is resolved from the folder that holds the link, so "real" inside store
    // means store/real and not a file beside the first link. Resolving both links from the same
    // folder would create the file in the wrong place.
    fs::create_symlink("real", Path("store/second"));
    ASSERT_TRUE(ReplaceFileContent(Path("link"), "new", error)) << error.message();
    EXPECT_TRUE(S_ISLNK(Mode(Path("link"))));
    EXPECT_TRUE(S_ISLNK(Mode(Path("store/second"))));
    EXPECT_EQ(Read(Path("store/real")), "new");
    // A link into a missing folder, and a loop: the real reason, nothing written.
    fs::create_symlink("gone/real", Path("into-nothing"));
    EXPECT_FALSE(ReplaceFileContent(Path("into-nothing"), "x", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(S_ISLNK(Mode(Path("into-nothing"))));
    // These two links name each other, so following them never ends at a file; the call has to
    // give up with the error for too many links.
    fs::create_symlink("loop-b", Path("loop-a"));
    fs::create_symlink("loop-a", Path("loop-b"));
    EXPECT_FALSE(ReplaceFileContent(Path("loop-a"), "x", error));
    EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(S_ISLNK(Mode(Path("loop-a"))));
}

// Temporary files of interrupted replaces ("<name>.XXXXXX") go with the next replace; one that
// a live writer holds stays, and so does everything not named and made like ours.
TEST_F(ReplaceFileContentTest, StaleTemporaryFilesOfOurOwnAreRemoved) {
    const std::string path = Path("Blobs.scr.settings");
    Write(path, "old", 0600);
    for (const char* stale : {"Blobs.scr.settings.a1B2c3", "Blobs.scr.settings.ZZZZZZ"}) {
        Write(Path(stale), std::string(1000, 'x'), 0600);
    }
    const std::string inUse = Path("Blobs.scr.settings.InUse1");
    Write(inUse, "writing", 0600);
    // A read-only descriptor is enough for flock. The lock belongs to this open file description,
    // so another open of the same file conflicts with it even within one process, and the test can
    // play the live writer itself.
    const int writer = open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    // Each name breaks one part of the pattern: a suffix of five characters, one of eight, one of
    // six with characters that are not letters or digits, another base name, and an X where the
    // dot belongs.
    const char* others[] = {"Blobs.scr.settings.short", "Blobs.scr.settings.toolong7",
                            "Blobs.scr.settings.a-b_c.", "Other.scr.settings.a1B2c3",
                            "Blobs.scr.settingsXa1B2c3"};
    for (const char* other : others) {
        Write(Path(other), "keep", 0600);
    }
    // Both suffixes, Folder and Link01, have six fitting characters, so only the entry's type can
    // spare them: the cleanup takes regular files and leaves directories and links.
    fs::create_directory(Path("Blobs.scr.settings.Folder"));
    fs::create_symlink(path, Path("Blobs.scr.settings.Link01"));

    ASSERT_TRUE(ReplaceFileContent(path, "new", error)) << error.message();
    EXPECT_EQ(Read(path), "new");
    EXPECT_FALSE(fs::exists(Path("Blobs.scr.settings.a1B2c3")));
    EXPECT_FALSE(fs::exists(Path("Blobs.scr.settings.ZZZZZZ")));
    EXPECT_EQ(Read(inUse), "writing");
    for (const char* other : others) {
        EXPECT_EQ(Read(Path(other)), "keep") << other;
    }
    EXPECT_TRUE(fs::is_directory(Path("Blobs.scr.settings.Folder")));
    EXPECT_TRUE(fs::is_symlink(Path("Blobs.scr.settings.Link01")));
    close(writer);
}

// The superuser replacing a user's file leaves it the user's, with its mode; a new file in a
// user's folder becomes the user's too.
TEST_F(ReplaceFileContentTest, SuperuserKeepsTheOwner) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can give files away";
    }
    // These numbers need no matching account, because chown accepts plain ids; they only have to
    // differ from the superuser's 0.
    constexpr uid_t kUser = 65534;
    constexpr gid_t kGroup = 65534;
    const std::string path = Path("Blobs.scr.settings");
    Write(path, "old", 0640);
    ASSERT_EQ(chown(path.c_str(), kUser, kGroup), 0);
    ASSERT_TRUE(ReplaceFileContent(path, "new", error)) << error.message();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(path), "new");

    // Here there is no old file to copy an owner from, so the expected owner and group can only
    // come from the folder.
    fs::create_directory(Path("users"));
    ASSERT_EQ(chown(Path("users").c_str(), kUser, kGroup), 0);
    ASSERT_TRUE(ReplaceFileContent(Path("users/new"), "x", error)) << error.message();
    ASSERT_EQ(stat(Path("users/new").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_gid, kGroup);
}

// A link in a sticky folder that anyone may write is followed only as the kernel's
// protected_symlinks rule would: when the link is the user's own or the folder owner's. A link
// that another user planted replaces nothing and creates nothing where it points.
TEST_F(ReplaceFileContentTest, PlantedLinksInSharedStickyFoldersAreNotFollowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can make links of another user";
    }
    constexpr uid_t kOther = 65534;
    // The test runs as user 0, so a link owner of 0 means the caller's own link. Refusal needs all
    // conditions at once: sticky, writable by others, and a link owner who is neither the caller
    // nor the folder's owner. The first row meets them; mode 0777 lacks the sticky bit and 01755
    // lacks write access for others, so the last two rows are followed.
    const struct {
        const char* what;
        uid_t folderOwner;
        uid_t linkOwner;
        mode_t folderMode;
        bool followed;
    } cases[] = {
        {"another user's link in a shared sticky folder", 0, kOther, 01777, false},
        {"the user's own link there", 0, 0, 01777, true},
        {"the link of the folder's owner", kOther, kOther, 01777, true},
        {"another user's link in a folder that is not sticky", 0, kOther, 0777, true},
        {"another user's link in a sticky folder only its owner writes", 0, kOther, 01755, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path shared = dir_ / "shared";
        // Starting from a new folder keeps the links, owner and mode of the previous row out of
        // this one.
        fs::remove_all(shared);
        fs::create_directory(shared);
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        // The mode is set separately because the umask would strip bits from the one given at
        // creation.
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        const std::string secret = Path("secret"), created = Path("created");
        Write(secret, "root's own", 0600);
        // A row whose links are followed creates this file, so it must go before the next row can
        // have a dangling link again.
        fs::remove(created);
        for (const auto& [name, target] : {std::pair{"to-file", secret}, {"dangling", created}}) {
            SCOPED_TRACE(name);
            const std::string link = (shared / name).string();
            fs::create_symlink(target, link);
            // lchown changes the link itself; chown would follow it, altering the owner of the
            // secret file or failing on the dangling target.
            ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
            EXPECT_EQ(ReplaceFileContent(link, "planted", error), c.followed) << error.message();
            if (!c.followed) {
                EXPECT_EQ(error, std::errc::permission_denied);
            }
            EXPECT_TRUE(S_ISLNK(Mode(link)));
        }
        // A true return alone would not show where the bytes went, so both targets are inspected:
        // in followed rows the secret is overwritten and the missing file appears, in the refused
        // row neither happens.
        EXPECT_EQ(Read(secret), c.followed ? "planted" : "root's own");
        EXPECT_EQ(fs::exists(created), c.followed);
    }
}

}  // namespace
