// The log on Windows: the exact entries with CR LF, rebuilt at every start, through a UTF-16
// path; a folder that cannot be written loses the file, never the program.

#include <gtest/gtest.h>

#include <regex>

#include "platform/logger.h"
#include "support/win32/scratch.h"

namespace {

using namespace win32test;

TEST(Logger, WritesTheExactEntriesAndStartsAfreshEachTime) {
    ScratchFolder dir;
    const std::string path = dir.path() + "Журнал-ログ\\log_output.txt";
    CreateDirectoryW(Widen(dir.path() + "Журнал-ログ").c_str(), nullptr);
    ASSERT_TRUE(WriteAll(path, "old entries\r\n"));
    {
        WorkSpace::Logger log(path);
        log.Write("Window::Create() - %s %d", "Direct3DCreate9() create successfully", 1);
        log.Write("%s", std::string(84, '=').c_str());
        log.WriteError("InitBlobsData() - 100% failed %d");
    }
    const std::string text = ReadAll(path);
    const std::regex expected(
        "\\[\\d\\d:\\d\\d:\\d\\d\\] Window::Create\\(\\) - Direct3DCreate9\\(\\) create "
        "successfully 1\r\n"
        "\\[\\d\\d:\\d\\d:\\d\\d\\] ={84}\r\n"
        "\\[ ERROR \\] - \\[\\d\\d:\\d\\d:\\d\\d\\] InitBlobsData\\(\\) - 100% failed %d\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    // Messages longer than 127 characters are cut.
    {
        WorkSpace::Logger log(path);
        log.Write("%s", std::string(300, 'x').c_str());
    }
    EXPECT_EQ(ReadAll(path).size(), std::string("[00:00:00] ").size() + 127 + 2);
}

TEST(Logger, UnwritableFolderLosesTheFileNotTheProgram) {
    ScratchFolder dir;
    WorkSpace::Logger log(dir.path() + "missing\\log_output.txt");
    log.Write("still %s", "fine");
    log.WriteError("lost");
    EXPECT_FALSE(Exists(dir.path() + "missing\\log_output.txt"));
}

}  // namespace
