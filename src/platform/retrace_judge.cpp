/*
 * Judges from the times between buffer swaps whether they run too fast to be waiting for the
 * display's refresh; once true, the verdict stays.
 */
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
    // Ignored swaps still set lastSwap_, so this interval starts at the swap just before.
    intervals_[static_cast<size_t>(next_)] = nowNs - previous;
    next_ = (next_ + 1) % kWindow;
    if (filled_ < kWindow) {
        ++filled_;
    }
    if (filled_ < kWindow) {
        return false;
    }
    // Sorting a copy leaves the ring in arrival order, so next_ still marks the oldest interval.
    std::array<int64_t, kWindow> sorted = intervals_;
    std::sort(sorted.begin(), sorted.end());
    int64_t sum = 0;
    for (int i = kTrimmed; i < kWindow - kTrimmed; ++i) {
        sum += sorted[static_cast<size_t>(i)];
    }
    const double mean = static_cast<double>(sum) / (kWindow - 2 * kTrimmed);
    notWaiting_ = mean < kWaitingFraction * static_cast<double>(periodNs_);
    return notWaiting_;
}

}  // namespace platform
