/*
 * Reads the system's monotonic clock as a single count of nanoseconds.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

int64_t CounterNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kCounterFrequency + ts.tv_nsec;
}

}  // namespace platform
