#pragma once

// Paces the swaps of a window's frames to the monitor's refresh clock where the driver does not
// (the swap interval could not be set, or is set and not honoured): before each swap the render
// thread sleeps on a high-resolution waitable timer until the next tick. Windows' default timer
// tick of 15.6 ms is far too coarse for Sleep to do that.

#include <cstdint>

#include "gfx/present_schedule.h"
#include "platform/retrace_judge.h"

namespace platform::win32 {

class RefreshPacer {
  public:
    // `refreshRate` in Hz (0: unknown, 60 is taken); `intervalSet`: the driver accepted swap
    // interval 1.
    RefreshPacer(double refreshRate, bool intervalSet);
    ~RefreshPacer();
    RefreshPacer(const RefreshPacer&) = delete;
    RefreshPacer& operator=(const RefreshPacer&) = delete;

    double RefreshRate() const { return schedule_.RefreshRate(); }
    // True once the program waits for the ticks itself.
    bool OwnPacing() const { return !intervalSet_ || judge_.SwapsDoNotWait(); }

    // Sleeps until the tick on which the frame now ready is to be shown.
    void WaitForTick();
    // Called after every swap: watches whether the driver's swaps wait for the retrace.
    void Swapped();

  private:
    gfx::PresentSchedule schedule_;
    RetraceJudge judge_;
    bool intervalSet_;
    void* timer_ = nullptr;  // HANDLE
};

// The performance counter in nanoseconds.
int64_t PerformanceCounterNs();

}  // namespace platform::win32
