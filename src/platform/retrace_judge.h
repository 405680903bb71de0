#pragma once

// Whether a driver's buffer swaps wait for the vertical retrace. A driver asked for swap
// interval 1 may accept the request and ignore it (Wine on a virtual X server does); then the
// swaps come as fast as frames are drawn and the program must pace them itself. Swaps that wait
// for the retrace come at least one refresh period apart, so a run of swaps much closer than
// that tells the interval is not honoured.

#include <array>
#include <cstdint>

namespace platform {

class RetraceJudge {
  public:
    // `refreshPeriodNs`: the monitor's refresh period in nanoseconds (positive).
    explicit RetraceJudge(int64_t refreshPeriodNs);

    // Feeds the time (nanoseconds on a steady clock) at which a swap returned. Returns true
    // once the swaps are known not to wait for the retrace; that verdict is final.
    bool Swapped(int64_t nowNs);
    bool SwapsDoNotWait() const { return notWaiting_; }

    // The first swaps may return at once while a driver fills its queue of frames.
    static constexpr int kIgnoredSwaps = 4;
    // Swap intervals judged together; the verdict takes their median, so a stray fast or slow
    // frame does not decide.
    static constexpr int kWindow = 16;

  private:
    int64_t periodNs_;
    int64_t lastSwap_ = 0;
    int swaps_ = 0;
    int filled_ = 0;
    std::array<int64_t, kWindow> intervals_{};
    bool notWaiting_ = false;
};

}  // namespace platform
