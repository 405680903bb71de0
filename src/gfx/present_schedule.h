#pragma once

// When frames are shown where the driver gives no vertical retrace to wait for (a software
// renderer showing its frames through shared memory): on the ticks of the monitor's refresh
// clock, origin + k x period, so that one frame is shown per refresh and the blobs move at
// the speed they would with a retrace.

#include <cstdint>

namespace gfx {

// Refresh rate taken where none is known (Xvfb, a monitor that reports none).
inline constexpr double kDefaultRefreshRate = 60.0;

class PresentSchedule {
  public:
    // `refreshRate` in Hz; 0, negative or absurd values (above 1000 Hz) take 60 Hz.
    explicit PresentSchedule(double refreshRate);

    double RefreshRate() const { return refreshRate_; }

    // The time (nanoseconds on the caller's steady clock) at which a frame that is ready at
    // `now` is shown: the first frame at once, every later one on the next tick after the
    // previous frame's. Ticks are counted from the first frame, so the schedule does not drift.
    // A frame that comes too late for its tick is shown at once and the ticks count on from
    // it: the frames after it come one period apart, never in a burst to catch up.
    int64_t Next(int64_t now);

  private:
    int64_t TickTime(int64_t index) const;

    double refreshRate_;
    double periodNs_;
    bool started_ = false;
    int64_t origin_ = 0;
    int64_t index_ = 0;  // tick of the last frame
};

// Sleeps until `deadline` on the steady clock (nanoseconds of SteadyNow).
void SleepUntil(int64_t deadline);
// The steady clock (std::chrono::steady_clock: CLOCK_MONOTONIC on Linux) in nanoseconds.
int64_t SteadyNow();

}  // namespace gfx
