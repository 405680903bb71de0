#include "platform/retrace_judge.h"

#include <gtest/gtest.h>

#include <cmath>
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

namespace {

// A driver's swaps: frames take `frameFraction` of a refresh period to draw; a swap that waits
// returns on the first retrace (a multiple of the period) after its frame is drawn, one that
// does not wait returns as soon as the frame is drawn. Every return has a little jitter.
struct SwapCase {
    const char* name;
    double refreshRate;
    double frameFraction;
    int waitEvery;  // 1: every swap waits; 0: none; k: every k-th swap
    bool judgedNotWaiting;
};

bool Judge(const SwapCase& c) {
    const double period = 1e9 / c.refreshRate;
    RetraceJudge judge(static_cast<int64_t>(period));
    double drawn = 0.0;  // when the last swap returned, without its jitter
    bool verdict = false;
    for (int i = 0; i < 600; ++i) {
        double returned = drawn + c.frameFraction * period;
        if (c.waitEvery > 0 && i % c.waitEvery == 0) {
            returned = std::ceil(returned / period) * period;
        }
        drawn = returned;
        const double jitter = ((i * 7) % 5 - 2) * 150'000.0;  // up to 0.3 ms either side
        verdict = judge.Swapped(static_cast<int64_t>(returned + jitter));
    }
    return verdict;
}

TEST(RetraceJudgeTest, EveryFrameTimeUpToAPeriodIsJudged) {
    const SwapCase cases[] = {
        {"fast frames, no wait", 60.0, 0.1, 0, true},
        {"half a period, no wait", 60.0, 0.5, 0, true},
        {"three quarters, no wait", 60.0, 0.75, 0, true},
        {"0.9 of a period, no wait", 60.0, 0.9, 0, true},
        {"0.95 of a period, no wait", 60.0, 0.95, 0, true},
        {"fast frames, waiting", 60.0, 0.1, 1, false},
        {"half a period, waiting", 60.0, 0.5, 1, false},
        {"0.95 of a period, waiting", 60.0, 0.95, 1, false},
        {"slower than a period, waiting", 60.0, 1.3, 1, false},
        {"slower than a period, no wait", 60.0, 1.3, 0, false},
        {"144 Hz, fast frames, no wait", 144.0, 0.3, 0, true},
        {"144 Hz, 0.95 of a period, no wait", 144.0, 0.95, 0, true},
        {"144 Hz, waiting", 144.0, 0.7, 1, false},
        {"waits on every other swap", 60.0, 0.25, 2, true},
        {"waits on every fourth swap", 60.0, 0.6, 4, true},
    };
    for (const SwapCase& c : cases) {
        EXPECT_EQ(Judge(c), c.judgedNotWaiting) << c.name;
    }
}

}  // namespace
