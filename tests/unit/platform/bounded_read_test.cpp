// The size rule of reading a whole file, over a fake file that may grow, shrink, come in small
// pieces or fail part way.

#include "platform/bounded_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using platform::FileReadResult;
using platform::ReadWithinLimit;

TEST(ReadWithinLimit, WholeFileOnlyWithinTheLimit) {
    struct Case {
        const char* name;
        size_t expected;    // the size the file had when opened
        std::string bytes;  // what reading it gives
        size_t maxBytes;
        size_t piece;   // at most this many bytes a read
        int failAfter;  // reads before one fails; -1 never
        FileReadResult result;
    };
    const std::string ten = "0123456789";
    const Case cases[] = {
        {"exactly the limit", 10, ten, 10, 64, -1, FileReadResult::Ok},
        {"empty", 0, "", 0, 64, -1, FileReadResult::Ok},
        {"in small pieces", 10, ten, 100, 3, -1, FileReadResult::Ok},
        {"larger when opened", 11, ten + "x", 10, 64, -1, FileReadResult::TooLarge},
        {"grew within the limit", 3, ten, 100, 64, -1, FileReadResult::Ok},
        {"grew past the limit", 3, ten, 5, 64, -1, FileReadResult::TooLarge},
        {"grew past the limit in pieces", 3, ten, 9, 2, -1, FileReadResult::TooLarge},
        {"shrank", 10, "0123", 100, 64, -1, FileReadResult::Ok},
        {"failed part way", 10, ten, 100, 4, 1, FileReadResult::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t offset = 0;
        int reads = 0;
        const auto read = [&](char* out, size_t room) -> int64_t {
            if (c.failAfter >= 0 && reads++ == c.failAfter)
                return -1;
            const size_t n = std::min({room, c.piece, c.bytes.size() - offset});
            std::memcpy(out, c.bytes.data() + offset, n);
            offset += n;
            return static_cast<int64_t>(n);
        };
        std::string bytes = "left over";
        EXPECT_EQ(ReadWithinLimit(c.expected, c.maxBytes, read, &bytes), c.result);
        EXPECT_EQ(bytes, c.result == FileReadResult::Ok ? c.bytes : "");
        // Never more of the file taken than one byte past the limit.
        EXPECT_LE(offset, c.maxBytes + 1);
    }
}

}  // namespace
