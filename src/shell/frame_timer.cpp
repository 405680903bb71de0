/*
 * Turns raw counter ticks into seconds by measuring from baseTime_ and dividing by the tick rate
 * read once at construction.
 */
#include "shell/frame_timer.h"

#include "platform/clock.h"

FrameTimer& FrameTimer::Instance() {
    static FrameTimer timer;
    return timer;
}

FrameTimer::FrameTimer() : ticksPerSecond_(platform::CounterFrequency()) {}

void FrameTimer::Start() {
    const int64_t now = platform::CounterNow();
    if (stopped_) {
        // On the first call stopTime_ is 0, so baseTime_ becomes the current reading.
        baseTime_ += now - stopTime_;
    }
    stopTime_ = 0;
    stopped_ = false;
}

double FrameTimer::GetTime() const {
    const int64_t reading = stopTime_ != 0 ? stopTime_ : platform::CounterNow();
    return static_cast<double>(reading - baseTime_) / static_cast<double>(ticksPerSecond_);
}
