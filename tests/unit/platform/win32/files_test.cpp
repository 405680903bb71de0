// Files and paths on Windows: the program path, binary reads through UTF-16 paths, regular
// files only, the atomic replace, the folder rule with %LOCALAPPDATA%.

#include <gtest/gtest.h>

#include "platform/file_replace.h"
#include "platform/program_path.h"
#include "platform/regular_file.h"
#include "platform/user_files.h"
#include "platform/win32/user_folders.h"
#include "support/win32/scratch.h"

namespace {

using namespace win32test;
using platform::FileReadResult;

TEST(ProgramPath, IsTheRunningExecutableWithADriveAndItsFolder) {
    const std::string path = platform::ProgramPath();
    // The shortest full path, such as C:\a.exe, has 8 characters. Stopping here keeps the substr
    // calls below from throwing on a shorter result.
    ASSERT_GT(path.size(), 7u);
    EXPECT_EQ(path.substr(1, 2), ":\\");
    EXPECT_EQ(path.substr(path.size() - 4), ".exe");
    const std::string folder = platform::ProgramFolder();
    // The folder keeps its trailing separator, so a file name can be appended directly.
    EXPECT_EQ(folder, path.substr(0, path.find_last_of('\\') + 1));
    EXPECT_EQ(platform::FolderOf("C:\\a\\b.scr"), "C:\\a\\");
    EXPECT_EQ(platform::FolderOf("C:/a/b.scr"), "C:/a/");
    // A bare name yields an empty folder rather than a dot, so folder plus name is still the same
    // relative path.
    EXPECT_EQ(platform::FolderOf("b.scr"), "");
}

// The bytes come back exactly: a 0x1A (the end of a file in text mode) and CR LF pairs too.
TEST(ReadRegularFile, ReadsBinaryThroughNonAsciiPathsAndOnlyRegularFiles) {
    ScratchFolder dir;
    // The 0x89 to 0x0A signature is given its length of 8, and the NUL is added on its own because
    // a literal taken without a length would end there. With the 10 bytes behind it the file has
    // 19.
    const std::string bytes =
        std::string("\x89PNG\r\n\x1A\n", 8) + std::string(1, '\0') + "tail\r\nend\n";
    const std::string path = dir.path() + "Bild-Привет-写真.png";
    ASSERT_TRUE(WriteAll(path, bytes));

    std::string read;
    EXPECT_EQ(platform::ReadRegularFile(path, 1 << 20, &read), FileReadResult::Ok);
    EXPECT_EQ(read, bytes);
    // One byte too few, 18 for 19 bytes, refuses the whole file instead of cutting it. The string
    // still holds the previous read, so the check after this shows that a failure clears it.
    EXPECT_EQ(platform::ReadRegularFile(path, bytes.size() - 1, &read), FileReadResult::TooLarge);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(platform::ReadRegularFile(dir.path() + "missing", 100, &read),
              FileReadResult::Unreadable);
    const struct {
        const char* what;
        std::string path;
    } notRegular[] = {{"folder", dir.path()}, {"NUL device", "NUL"}, {"console", "CONIN$"}};
    for (const auto& c : notRegular) {
        SCOPED_TRACE(c.what);
        const FileReadResult r = platform::ReadRegularFile(c.path, 100, &read);
        // Which failure is reported for these is left open; only success would be wrong.
        EXPECT_NE(r, FileReadResult::Ok);
        EXPECT_FALSE(platform::OpenRegularFile(c.path).IsOpen());
    }

    // A stream over a regular file reads in binary mode too.
    std::FILE* stream = platform::ReadStreamOf(platform::OpenRegularFile(path));
    ASSERT_NE(stream, nullptr);
    char buffer[64] = {};
    // The buffer is larger than the 19 bytes, so the count shows a text-mode stream: it would turn
    // CR LF into LF and stop at the 0x1A.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), bytes.size());
    std::fclose(stream);
    EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
}

TEST(ReplaceFileContent, ReplacesWholeAndLeavesNothingBehind) {
    ScratchFolder dir;
    const std::string path = dir.path() + "Blobs-Grüße.scr.settings";
    std::error_code error;
    // No file exists yet, so the first call has to create it; the second one meets existing
    // content.
    ASSERT_TRUE(ReplaceFileContent(path, "first\r\n", error)) << error.message();
    EXPECT_EQ(ReadAll(path), "first\r\n");
    ASSERT_TRUE(ReplaceFileContent(path, "second, longer\r\n", error)) << error.message();
    EXPECT_EQ(ReadAll(path), "second, longer\r\n");
    // A count of one means that neither replacement left a temporary file beside the target.
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u);

    // A read-only file is the user's wish: refused, unchanged, no temporary file left.
    SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(ReplaceFileContent(path, "third", error));
    EXPECT_TRUE(error);
    EXPECT_EQ(ReadAll(path), "second, longer\r\n");
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u);

    // A missing parent folder is an error; it is not created on the way.
    EXPECT_FALSE(ReplaceFileContent(dir.path() + "no folder\\x.settings", "x", error));
    EXPECT_FALSE(ReplaceFileContent(dir.path(), "x", error));  // a folder
}

TEST(UserFileFolders, BesideTheProgramWhenWritableElseLocalAppData) {
    using platform::win32::UserFileFoldersFor;
    // Writability is passed in as a flag, so the rule is checked without touching the disk and the
    // folders need not exist. A base that already ends in a separator gets no second one, and with
    // no base at all the result is empty.
    const struct {
        const char* what;
        const char* program;
        bool writable;
        const char* localAppData;
        const char* expected;
    } cases[] = {
        {"writable program folder", "D:\\Saver\\", true, "C:\\Users\\u\\AppData\\Local",
         "D:\\Saver\\"},
        {"System32", "C:\\Windows\\System32\\", false, "C:\\Users\\u\\AppData\\Local",
         "C:\\Users\\u\\AppData\\Local\\Qoravex Blobs\\"},
        {"LOCALAPPDATA with a separator", "C:\\Program Files\\Q\\", false, "C:\\L\\",
         "C:\\L\\Qoravex Blobs\\"},
        {"no LOCALAPPDATA", "C:\\Program Files\\Q\\", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::UserFileFolders folders =
            UserFileFoldersFor(c.program, c.writable, c.localAppData);
        EXPECT_EQ(folders.settings, c.expected);
        EXPECT_EQ(folders.log, c.expected);
    }
}

TEST(UserFileFolders, WritabilityIsTriedAndLocalAppDataIsHonoured) {
    ScratchFolder dir;
    EXPECT_TRUE(platform::win32::FolderIsWritable(dir.path()));
    EXPECT_TRUE(FilesIn(dir.path()).empty());  // the probe leaves nothing behind
    EXPECT_FALSE(platform::win32::FolderIsWritable(dir.path() + "missing\\"));
    EXPECT_FALSE(platform::IsInstalledProgramFolder(dir.path()));
    // The answer is the reverse of the writability probe in both cases: false for the folder that
    // takes files, true for the one that cannot.
    EXPECT_TRUE(platform::IsInstalledProgramFolder(dir.path() + "missing\\"));

    // Windows limits a variable to 32767 characters, so the old value fits whole.
    wchar_t saved[32768];
    const DWORD had = GetEnvironmentVariableW(L"LOCALAPPDATA", saved, 32768);
    // This changes the environment of the whole test process. The checks up to the restoring call
    // are EXPECTs, because a failed ASSERT would return early and leave the changed value to later
    // tests.
    SetEnvironmentVariableW(L"LOCALAPPDATA", Widen(dir.path() + "Локально").c_str());
    EXPECT_EQ(platform::win32::LocalAppDataFolder(), dir.path() + "Локально");
    const std::string nested = dir.path() + "Локально\\Qoravex Blobs\\";
    // Neither the base folder nor the one inside it exists yet, so both levels have to be made.
    EXPECT_TRUE(platform::MakeUserFolder(nested));
    EXPECT_TRUE(platform::win32::FolderIsWritable(nested));
    // A length of 0 means the variable was unset or empty; passing null then removes it.
    SetEnvironmentVariableW(L"LOCALAPPDATA", had > 0 ? saved : nullptr);
}

}  // namespace
