/*
 * Checks WorkSpace::Logger through the files it writes and the text it puts on standard error,
 * covering entry layout, truncation, and files that cannot be written or were swapped for links.
 * Each fixture test works on path_ in a folder of its own. Tests that depend on folder permissions
 * go through RunBoundByPermissions, because the superuser ignores them; the body only logs, and
 * the calling process then judges the returned text and the file. The final test covers the shared
 * instance instead of a local logger.
 */
#include "platform/logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A missing file also reads as an empty string, so an empty result alone does not prove that the
// file exists.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time apart; the
        // remove_all below clears what an earlier process with the same id may have left.
        dir_ = fs::temp_directory_path() /
               ("blobs_logger_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "log_output.txt").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string path_;
};

TEST_F(LoggerTest, EntriesHaveTimeFieldAndCrLf) {
    WorkSpace::Logger log(path_);
    log.Write("Window rect: [%d,%d-%d,%d]", 0, 0, 1280, 720);
    log.Write("%s", std::string(84, '=').c_str());
    log.WriteError("InitBlobsData failed %d");  // a fixed text: no formatting applied

    // The whole text has to match, so an extra line fails too. Write puts the time first, while
    // WriteError puts its marker before the time and leaves %d unexpanded.
    const std::string text = ReadAll(path_);
    const std::regex expected(
        "\\[\\d\\d:\\d\\d:\\d\\d\\] Window rect: \\[0,0-1280,720\\]\r\n"
        "\\[\\d\\d:\\d\\d:\\d\\d\\] ={84}\r\n"
        "\\[ ERROR \\] - \\[\\d\\d:\\d\\d:\\d\\d\\] InitBlobsData failed %d\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LoggerTest, InformationalGoesToStandardErrorAndErrorDoesNot) {
    WorkSpace::Logger log(path_);
    ::testing::internal::CaptureStderr();
    log.Write("device %d", 7);
    log.WriteError("broken");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Standard error gets a bare line feed where the file gets CR LF. As the match covers all
    // captured text, any trace of the error entry would fail it.
    EXPECT_TRUE(std::regex_match(err, std::regex("\\[\\d\\d:\\d\\d:\\d\\d\\] device 7\n"))) << err;
}

TEST_F(LoggerTest, LongMessageIsCutTo127Characters) {
    WorkSpace::Logger log(path_);
    // Of the 300 characters 173 are dropped, yet the line ending must survive the cut: 11 + 127 +
    // 2 gives a file of 140 bytes.
    log.Write("%s", std::string(300, 'x').c_str());
    const std::string text = ReadAll(path_);
    // "[HH:MM:SS] " is 11 characters, then the message, then CR LF.
    ASSERT_EQ(text.size(), 11u + 127u + 2u) << text;
    EXPECT_EQ(text.substr(11, 127), std::string(127, 'x'));
}

TEST_F(LoggerTest, StartDeletesThePreviousLog) {
    {
        // The inner scope destroys this logger before the next one opens the same path, as the end
        // of a process would.
        WorkSpace::Logger first(path_);
        first.Write("first process");
    }
    WorkSpace::Logger second(path_);
    EXPECT_EQ(ReadAll(path_), "");  // opened anew, empty until the first entry
    second.Write("second process");
    const std::string text = ReadAll(path_);
    EXPECT_EQ(text.find("first process"), std::string::npos) << text;
    EXPECT_NE(text.find("second process"), std::string::npos) << text;
}

TEST_F(LoggerTest, FileIsCompleteAfterEveryEntry) {
    WorkSpace::Logger log(path_);
    log.Write("one");
    // Read while the logger is still alive, so the entry must have reached the file during Write
    // and not only when the logger is destroyed.
    const std::string afterOne = ReadAll(path_);
    log.WriteError("two");
    const std::string afterTwo = ReadAll(path_);
    EXPECT_THAT(afterOne, ::testing::EndsWith("one\r\n"));
    EXPECT_THAT(afterTwo, ::testing::StartsWith(afterOne));
    EXPECT_THAT(afterTwo, ::testing::EndsWith("two\r\n"));
}

TEST_F(LoggerTest, UnwritableFolderLosesOnlyTheFileEntries) {
    // A folder that does not exist cannot be written, not even by root.
    const std::string path = (dir_ / "missing" / "log_output.txt").string();
    ::testing::internal::CaptureStderr();
    WorkSpace::Logger log(path);
    log.Write("still visible %d", 1);
    log.WriteError("lost");
    // Made now, the folder does not bring the file back: the failure was final.
    fs::create_directories(dir_ / "missing");
    log.Write("still visible %d", 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::HasSubstr("still visible 1"));
    EXPECT_THAT(err, ::testing::HasSubstr("still visible 2"));
    EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("lost")));
    EXPECT_FALSE(fs::exists(path));
    // Said once, naming the file.
    const std::string report = "cannot write the log file '" + path + "'";
    // The second search starts one character after the first hit, so it finds a repeated report
    // from any of the later entries.
    const size_t first = err.find(report);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(report, first + 1), std::string::npos) << err;
}

// Runs `body` as a user that folder permissions bind: in a child process that gives up the
// superuser's rights when the test runs as root (who writes into any folder), else here.
// Returns what `body` wrote to standard error.
template <typename Body>
std::string RunBoundByPermissions(Body body) {
    // An ordinary user is already bound by permissions, so no child is needed and the usual
    // capture will do.
    if (geteuid() != 0) {
        ::testing::internal::CaptureStderr();
        body();
        return ::testing::internal::GetCapturedStderr();
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return "pipe failed";
    }
    // Giving up the superuser's rights cannot be undone, so a child does it and the test process
    // keeps its own. A failed expectation inside the child would not reach the parent's results,
    // which is why bodies should only produce output.
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        // The group goes first: once the user id has changed, the process no longer has the right
        // to change its group.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        if (dropped) {
            body();
        }
        // _exit ends the child without running exit handlers or flushing buffers copied from the
        // parent, so the test program does not finish twice.
        _exit(dropped ? 0 : 1);
    }
    // The parent must close its copy of the write end, or read would never report the end of the
    // data after the child exits.
    close(pipeEnds[1]);
    std::string err;
    char buffer[512];
    // The pipe is emptied before waitpid. A child that wrote more than the pipe holds would
    // otherwise block while the parent waited for it to exit.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        err.append(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? err : "the child failed: " + err;
}

TEST_F(LoggerTest, EarlierFileInAFolderWithoutWriteAccessIsEmptiedOrNamedAsEarlier) {
    struct Case {
        const char* name;
        bool fileWritable;  // by the user who runs the program
        const char* content;
        const char* said;
    };
    const Case cases[] = {
        {"writable file", true, "new run", ""},
        {"read-only file", false, "earlier run\r\n", "; the file there is from an earlier run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row left a file behind, and it can only be deleted while the folder is
        // writable.
        chmod(dir_.c_str(), 0755);
        fs::remove(path_);
        std::ofstream(path_, std::ios::binary) << "earlier run\r\n";
        if (geteuid() == 0) {
            // Under root the child runs as 65534, so that user gets the writable file, while the
            // read-only one stays with user 0 and the child cannot change its mode.
            [[maybe_unused]] int ignored = chown(path_.c_str(), c.fileWritable ? 65534 : 0, 0);
        }
        chmod(path_.c_str(), c.fileWritable ? 0666 : 0444);
        // Deleting a file needs write permission on its folder, not on the file. With that gone,
        // the logger can only empty a writable file, or report one it cannot open.
        chmod(dir_.c_str(), 0555);  // the file cannot be deleted
        const std::string err = RunBoundByPermissions([&] {
            WorkSpace::Logger log(path_);
            log.Write("new run");
        });
        chmod(dir_.c_str(), 0755);
        const std::string text = ReadAll(path_);
        if (c.fileWritable) {
            // The text must begin with a time field, which shows that the earlier run's line was
            // removed and not merely followed by the new one.
            EXPECT_THAT(text, ::testing::StartsWith("["));
            EXPECT_THAT(text, ::testing::EndsWith("] new run\r\n"));
            EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("cannot write")));
        } else {
            EXPECT_EQ(text, c.content);
            EXPECT_THAT(err, ::testing::HasSubstr(std::string("cannot write the log file '") +
                                                  path_ + "' (Permission denied)"));
            EXPECT_THAT(err, ::testing::HasSubstr(c.said));
        }
    }
}

// A link put in the log's place (between two entries, or before the run) is never followed:
// the file it points to stays as it was, and nothing is created where a dangling one points.
TEST_F(LoggerTest, LinkInTheLogsPlaceIsNeverFollowed) {
    const std::string target = (dir_ / "other-file").string();
    const std::string nowhere = (dir_ / "nowhere").string();
    // The first round points the link at an existing file that could be overwritten, the second at
    // a name that does not exist and could be created.
    for (const std::string& pointsTo : {target, nowhere}) {
        SCOPED_TRACE(pointsTo);
        std::ofstream(target, std::ios::binary) << "someone's file";
        WorkSpace::Logger log(path_);
        // This entry goes to a regular file before the swap, so the logger has already written
        // successfully when the link appears in its place.
        log.Write("first entry");
        fs::remove(path_);
        fs::create_symlink(pointsTo, path_);
        ::testing::internal::CaptureStderr();
        log.Write("second entry");
        log.WriteError("third entry");
        ::testing::internal::GetCapturedStderr();
        WorkSpace::Logger again(path_);  // a new run deletes the link itself
        EXPECT_FALSE(fs::is_symlink(path_));
        fs::remove(path_);
        fs::create_symlink(pointsTo, path_);
        ::testing::internal::CaptureStderr();
        again.Write("entry of the new run");
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadAll(target), "someone's file");
        EXPECT_FALSE(fs::exists(nowhere));
        fs::remove(path_);
    }
}

// A home that may not be written (read-only, or another user's): the report names that, not
// the "no such file" of the log the missing folder cannot hold.
TEST_F(LoggerTest, FolderThatCannotBeMadeIsReportedWithItsReason) {
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    // Mode 0555 leaves the home readable but without a write bit, so not even the first missing
    // folder, .local, can be created in it.
    fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    // The trailing slash is needed because the file name is appended directly, as the expected
    // message below shows.
    const std::string folder = (home / ".local" / "state" / "blobs").string() + "/";
    const std::string err = RunBoundByPermissions([&folder] {
        const std::unique_ptr<WorkSpace::Logger> log = WorkSpace::Logger::InFolder(folder);
        log->Write("still visible");
    });
    // TearDown has to delete this folder, so the owner's rights return before any check.
    fs::permissions(home, fs::perms::owner_all);
    EXPECT_THAT(err, ::testing::HasSubstr("still visible"));
    EXPECT_THAT(err, ::testing::HasSubstr("cannot write the log file '" + folder +
                                          WorkSpace::Logger::kFileName + "' (" +
                                          std::strerror(EACCES) + ")"));
    // Opening a file in a folder that was never made fails with ENOENT; that later error must not
    // replace the EACCES that explains it.
    EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr(std::strerror(ENOENT))));
}

TEST_F(LoggerTest, InstanceCanBeRedirected) {
    // The redirect comes before the first use in this test, and the separate Instance() calls must
    // then reach the same logger: one writes the entry, the other names the file it is read back
    // from.
    WorkSpace::Logger::RedirectInstance(path_);
    WorkSpace::Logger::Instance().Write("through the instance");
    EXPECT_EQ(WorkSpace::Logger::Instance().Path(), path_);
    EXPECT_THAT(ReadAll(path_), ::testing::HasSubstr("through the instance"));
}

}  // namespace
