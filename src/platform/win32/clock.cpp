// The high-resolution counter over QueryPerformanceCounter, in nanoseconds.

#include "platform/clock.h"

#include <windows.h>

namespace platform {

int64_t CounterNow() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);  // never fails on Windows XP and later
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    const int64_t seconds = now.QuadPart / frequency;
    const int64_t rest = now.QuadPart % frequency;
    return seconds * kCounterFrequency + rest * kCounterFrequency / frequency;
}

}  // namespace platform
