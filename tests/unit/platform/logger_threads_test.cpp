// The log written from several threads at once (the window thread, the render thread, the
// picture worker, the error screen): every entry arrives whole, on a line of its own, once.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/logger.h"
#include "support/portable_test.h"

namespace {

// Each entry carries its thread and its number, so the pair identifies it among the 8 * 300 = 2400
// when the file is read back.
TEST(LoggerThreads, EntriesFromManyThreadsArriveWholeAndOnce) {
    const std::filesystem::path folder = test_support::MakeTempFolder("blobs-log-threads-");
    ASSERT_FALSE(folder.empty());
    const std::string path = (folder / "log_output.txt").string();
    constexpr int kThreads = 8;
    constexpr int kEntries = 300;
    // Long entries (most of the 127 characters) make a torn write likely to show.
    const std::string padding(90, '.');
    {
        // The block ends the logger's life before the file is read.
        WorkSpace::Logger log(path);
        testing::internal::CaptureStderr();  // the informational entries' copy
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The logger is shared by reference, but t is copied, since the loop changes it while
            // the threads run.
            threads.emplace_back([&log, &padding, t] {
                for (int i = 0; i < kEntries; ++i) {
                    // Every third entry takes the error path, so both ways of writing compete for
                    // the same file.
                    if (i % 3 == 0) {
                        const std::string text =
                            "error " + std::to_string(t) + " " + std::to_string(i) + " " + padding;
                        log.WriteError(text.c_str());
                    } else {
                        log.Write("entry %d %d %s", t, i, padding.c_str());
                    }
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        testing::internal::GetCapturedStderr();
    }

    // Binary mode keeps the \r\n pairs that the search below relies on.
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    test_support::RemoveFolder(folder);

    // Group 1 tells the kind of entry, 2 the thread, 3 the number. The whole line has to match,
    // down to exactly 90 dots, so text mixed in from another entry fails.
    const std::regex line(
        "(\\[\\d\\d:\\d\\d:\\d\\d\\] entry|\\[ ERROR \\] - "
        "\\[\\d\\d:\\d\\d:\\d\\d\\] error) (\\d+) (\\d+) \\.{90}");
    std::set<std::pair<int, int>> seen;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find("\r\n", begin);
        ASSERT_NE(end, std::string::npos) << "unfinished last line: " << text.substr(begin);
        const std::string entry = text.substr(begin, end - begin);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(entry, match, line)) << "torn entry: " << entry;
        const int t = std::stoi(match[2]);
        const int i = std::stoi(match[3]);
        // The kind must fit the number: entry 3 is an error, entry 4 is not.
        EXPECT_EQ(match[1].str().find("ERROR") != std::string::npos, i % 3 == 0) << entry;
        EXPECT_TRUE(seen.emplace(t, i).second) << "entry twice: " << entry;
        begin = end + 2;
    }
    // Repeats do not enlarge the set, so 2400 pairs mean that none is missing.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEntries)) << "entries were lost";
}

}  // namespace
