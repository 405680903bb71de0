/*
 * Checks that the single shared FrameTimer keeps its time zero when started again, so later
 * readings never fall below earlier ones.
 */
#include "shell/frame_timer.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameTimerTest, OnlyTheFirstStartSetsTimeZero) {
    FrameTimer& timer = FrameTimer::Instance();
    EXPECT_EQ(&timer, &FrameTimer::Instance());
    timer.Start();
    const double afterFirst = timer.GetTime();
    EXPECT_GE(afterFirst, 0.0);
    timer.Start();  // already running: must not move time 0
    EXPECT_GE(timer.GetTime(), afterFirst);
}

}  // namespace
