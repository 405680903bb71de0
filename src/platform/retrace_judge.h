#pragma once

// Whether a driver's buffer swaps wait for the vertical retrace. A driver asked for swap
// interval 1 may accept the request and ignore it (Wine on a virtual X server does); then the
// swaps come as fast as frames are drawn and the program must pace them itself. A swap that
// waits comes a whole refresh period (or several) after the one before, so swaps that come
// sooner than that, on the whole, tell the interval is not honoured, however close to a
// period the frames take.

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
    // Swap intervals judged together, the last ones, after every swap once there are this many.
    static constexpr int kWindow = 32;
    // The shortest and the longest intervals of the window left out of the mean: a stray early
    // return of a waiting driver or a stray stall of one that does not wait decides nothing.
    static constexpr int kTrimmed = 4;
    // Swaps that wait average at least a period, with jitter on either side; swaps that come
    // on average sooner than this fraction of a period do not wait.
    static constexpr double kWaitingFraction = 0.97;

  private:
    int64_t periodNs_;
    int64_t lastSwap_ = 0;
    int swaps_ = 0;
    int filled_ = 0;  // intervals recorded, up to kWindow
    int next_ = 0;    // where the next interval goes
    std::array<int64_t, kWindow> intervals_{};
    bool notWaiting_ = false;
};

}  // namespace platform
