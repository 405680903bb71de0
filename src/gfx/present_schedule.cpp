#include "gfx/present_schedule.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace gfx {

namespace {
constexpr double kMaxRefreshRate = 1000.0;
}  // namespace

PresentSchedule::PresentSchedule(double refreshRate)
    : refreshRate_(std::isfinite(refreshRate) && refreshRate > 0.0 && refreshRate <= kMaxRefreshRate
                       ? refreshRate
                       : kDefaultRefreshRate),
      periodNs_(1e9 / refreshRate_) {}

int64_t PresentSchedule::TickTime(int64_t index) const {
    return origin_ + static_cast<int64_t>(std::llround(static_cast<double>(index) * periodNs_));
}

int64_t PresentSchedule::Next(int64_t now) {
    if (!started_) {
        started_ = true;
        origin_ = now;
        index_ = 0;
        return now;
    }
    ++index_;
    if (TickTime(index_) < now) {
        // Too late for its tick: shown at once, and the ticks count on from here. Waiting for
        // the next tick would only make a slow machine slower.
        origin_ = now;
        index_ = 0;
        return now;
    }
    return TickTime(index_);
}

int64_t SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// std::this_thread::sleep_until rather than clock_nanosleep: the standard library sleeps on the
// steady clock on every platform (winpthreads accepts only CLOCK_REALTIME there) and resumes
// after signals until the deadline has passed.
void SleepUntil(int64_t deadline) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(deadline))));
}

}  // namespace gfx
