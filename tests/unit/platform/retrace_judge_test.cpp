#include "platform/retrace_judge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::RetraceJudge;

constexpr int64_t kPeriod = 16'666'667;  // 60 Hz

// Feeds swaps `gaps` apart (after a first swap at 0); returns the verdict after the last.
bool Feed(RetraceJudge& judge, const std::vector<int64_t>& gaps, int64_t* clock) {
    bool verdict = judge.Swapped(*clock);
    for (int64_t gap : gaps) {
        *clock += gap;
        verdict = judge.Swapped(*clock);
    }
    return verdict;
}

std::vector<int64_t> Repeat(int64_t gap, int n) {
    return std::vector<int64_t>(n, gap);
}

TEST(RetraceJudgeTest, SwapsFasterThanTheRefreshAreNotWaiting) {
    RetraceJudge judge(kPeriod);
    int64_t clock = 0;
    // The ignored swaps and one window less one: no verdict yet.
    const int before = RetraceJudge::kIgnoredSwaps + RetraceJudge::kWindow - 2;
    EXPECT_FALSE(Feed(judge, Repeat(2'000'000, before), &clock));
    EXPECT_TRUE(Feed(judge, Repeat(2'000'000, 1), &clock));
    // Final: slow swaps afterwards do not take it back.
    EXPECT_TRUE(Feed(judge, Repeat(5 * kPeriod, 40), &clock));
}

TEST(RetraceJudgeTest, SwapsOnePeriodApartWait) {
    RetraceJudge judge(kPeriod);
    int64_t clock = 0;
    // A driver's queue lets the first swaps return at once; then one per period, with jitter
    // and a stray early return.
    std::vector<int64_t> gaps = Repeat(100'000, RetraceJudge::kIgnoredSwaps);
    for (int i = 0; i < 200; ++i) {
        gaps.push_back(i % 37 == 5 ? 1'000'000 : kPeriod + (i % 3 - 1) * 400'000);
    }
    EXPECT_FALSE(Feed(judge, gaps, &clock));
    EXPECT_FALSE(judge.SwapsDoNotWait());
}

TEST(RetraceJudgeTest, FramesSlowerThanTheRefreshDecideNothingUntilTheyGetFast) {
    RetraceJudge judge(kPeriod);
    int64_t clock = 0;
    EXPECT_FALSE(Feed(judge, Repeat(3 * kPeriod, 100), &clock));
    EXPECT_TRUE(Feed(judge, Repeat(kPeriod / 4, RetraceJudge::kWindow), &clock));
}

}  // namespace
