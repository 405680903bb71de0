// The presentation schedule of software renderers, driven by a fake clock.

#include "gfx/present_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int64_t kStart = 5'000'000'000;  // an arbitrary clock reading, ns

// Every frame ready 3 ms after the previous one was shown: 1000 frames at 60 Hz end exactly
// 1000 periods after the first, within rounding of a nanosecond, and each lies on its tick.
TEST(PresentSchedule, NoDriftOverThousandFrames) {
    gfx::PresentSchedule schedule(60.0);
    int64_t shown = schedule.Next(kStart);
    ASSERT_EQ(shown, kStart);
    for (int frame = 1; frame <= 1000; ++frame) {
        shown = schedule.Next(shown + 3'000'000);
        const double exact = kStart + frame * (1e9 / 60.0);
        ASSERT_LE(std::abs(static_cast<double>(shown) - exact), 1.0) << frame;
    }
}

// A frame ready in the middle of a period waits for the next tick; one that is ready exactly
// on its tick is shown on it.
TEST(PresentSchedule, FrameWaitsForItsTick) {
    gfx::PresentSchedule schedule(50.0);  // 20 ms
    schedule.Next(kStart);
    EXPECT_EQ(schedule.Next(kStart + 1'000'000), kStart + 20'000'000);
    EXPECT_EQ(schedule.Next(kStart + 40'000'000), kStart + 40'000'000);
}

// A frame that takes 2.5 periods is shown as soon as it is ready; the frames after it are one
// period apart again, never closer: no burst to catch up.
TEST(PresentSchedule, LateFrameCausesNoBurst) {
    gfx::PresentSchedule schedule(50.0);  // 20 ms
    int64_t shown = schedule.Next(kStart);
    shown = schedule.Next(shown + 50'000'000);
    EXPECT_EQ(shown, kStart + 50'000'000);
    for (int frame = 0; frame < 10; ++frame) {
        const int64_t next = schedule.Next(shown + 1'000'000);  // fast frames again
        EXPECT_EQ(next - shown, 20'000'000) << frame;
        shown = next;
    }
}

TEST(PresentSchedule, RefreshRateFallsBackToSixtyHertz) {
    struct Case {
        double given;
        double used;
    };
    const Case cases[] = {
        {0.0, 60.0},
        {-75.0, 60.0},
        {std::numeric_limits<double>::quiet_NaN(), 60.0},
        {std::numeric_limits<double>::infinity(), 60.0},
        {5000.0, 60.0},
        {59.94, 59.94},
        {144.0, 144.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        gfx::PresentSchedule schedule(c.given);
        EXPECT_DOUBLE_EQ(schedule.RefreshRate(), c.used);
        schedule.Next(kStart);
        const double period = 1e9 / c.used;
        EXPECT_NEAR(static_cast<double>(schedule.Next(kStart + 1) - kStart), period, 1.0);
    }
}

}  // namespace
