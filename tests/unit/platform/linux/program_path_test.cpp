/*
 * Checks that the program's path and folder agree with what the kernel reports for the running
 * test binary, and that a path is cut after its last slash.
 */
#include "platform/program_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProgramPathTest, FolderOfThisTestProgramEndsWithSlash) {
    const std::string path = platform::ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
    const std::string folder = platform::ProgramFolder();
    // Nothing is put between the two parts, so the folder must keep its slash.
    EXPECT_EQ(folder + std::filesystem::path(path).filename().string(), path);
    EXPECT_EQ(folder.back(), '/');
}

TEST(ProgramPathTest, FolderOf) {
    EXPECT_EQ(platform::FolderOf("/opt/saver/Blobs.scr"), "/opt/saver/");
    EXPECT_EQ(platform::FolderOf("/Blobs.scr"), "/");
    EXPECT_EQ(platform::FolderOf("Blobs.scr"), "");
}

}  // namespace
