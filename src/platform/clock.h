#pragma once

#include <cstdint>

namespace platform {

// The high-resolution counter: a monotonic clock that never jumps with the wall time.
// Readings are in ticks; CounterFrequency() ticks make one second.
int64_t CounterNow();

constexpr int64_t kCounterFrequency = 1'000'000'000;  // nanoseconds
inline int64_t CounterFrequency() {
    return kCounterFrequency;
}

}  // namespace platform
