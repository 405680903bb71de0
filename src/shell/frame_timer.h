#pragma once

#include <cstdint>

// The process-wide clock in seconds, read from the high-resolution counter. Made on first
// use, never destroyed. Started once on the window thread (ResetScene) before a render thread
// runs; after that only read.
class FrameTimer {
  public:
    static FrameTimer& Instance();

    // The first call makes this moment time 0; later calls change nothing, since nothing ever
    // stops the timer.
    void Start();

    // Seconds since the first Start() (counter seconds since 0 before it).
    double GetTime() const;

    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

  private:
    FrameTimer();

    bool stopped_ = true;
    int64_t ticksPerSecond_;
    int64_t stopTime_ = 0;  // counter value where the timer stands still; 0 = running
    int64_t baseTime_ = 0;  // counter value of time 0
};
