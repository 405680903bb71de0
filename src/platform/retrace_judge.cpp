#include "platform/retrace_judge.h"

#include <algorithm>

namespace platform {

RetraceJudge::RetraceJudge(int64_t refreshPeriodNs)
    : periodNs_(refreshPeriodNs > 0 ? refreshPeriodNs : 1) {}

bool RetraceJudge::Swapped(int64_t nowNs) {
    if (notWaiting_) {
        return true;
    }
    ++swaps_;
    const int64_t previous = lastSwap_;
    lastSwap_ = nowNs;
    if (swaps_ <= kIgnoredSwaps) {
        return false;
    }
    intervals_[filled_++] = nowNs - previous;
    if (filled_ < kWindow) {
        return false;
    }
    filled_ = 0;
    std::array<int64_t, kWindow> sorted = intervals_;
    std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
    // A swap that waits comes a whole period after the one before; half a period leaves room
    // for clock jitter on either side.
    notWaiting_ = sorted[kWindow / 2] < periodNs_ / 2;
    return notWaiting_;
}

}  // namespace platform
