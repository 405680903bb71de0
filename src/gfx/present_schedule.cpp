#include "blobs/gfx/present_schedule.h"

#include <cerrno>
#include <cmath>
#include <ctime>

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
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntil(int64_t deadline) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1000000000);
    ts.tv_nsec = static_cast<long>(deadline % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace gfx
