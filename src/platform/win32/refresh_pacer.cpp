#include "platform/win32/refresh_pacer.h"

#include <windows.h>

namespace platform::win32 {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

HANDLE CreateTimer() {
    // High resolution where the system has it (Windows 10 1803 on); else an ordinary timer,
    // which still wakes within a millisecond or so once due.
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    return timer;
}

int64_t PeriodNs(double refreshRate) {
    return static_cast<int64_t>(1e9 / refreshRate);
}

}  // namespace

int64_t PerformanceCounterNs() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Split so that the product does not overflow after days of uptime.
    const int64_t seconds = now.QuadPart / frequency;
    const int64_t rest = now.QuadPart % frequency;
    return seconds * 1000000000 + rest * 1000000000 / frequency;
}

RefreshPacer::RefreshPacer(double refreshRate, bool intervalSet)
    : schedule_(refreshRate),
      judge_(PeriodNs(schedule_.RefreshRate())),
      intervalSet_(intervalSet),
      timer_(CreateTimer()) {}

RefreshPacer::~RefreshPacer() {
    if (timer_) {
        CloseHandle(static_cast<HANDLE>(timer_));
    }
}

void RefreshPacer::WaitForTick() {
    const int64_t deadline = schedule_.Next(PerformanceCounterNs());
    const int64_t wait = deadline - PerformanceCounterNs();
    if (wait <= 0) {
        return;
    }
    if (timer_ == nullptr) {
        Sleep(static_cast<DWORD>((wait + 999999) / 1000000));
        return;
    }
    LARGE_INTEGER due;
    due.QuadPart = -(wait / 100);  // relative, in 100 ns units
    if (SetWaitableTimer(static_cast<HANDLE>(timer_), &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(static_cast<HANDLE>(timer_), INFINITE);
    }
}

void RefreshPacer::Swapped() {
    if (intervalSet_) {
        judge_.Swapped(PerformanceCounterNs());
    }
}

}  // namespace platform::win32
