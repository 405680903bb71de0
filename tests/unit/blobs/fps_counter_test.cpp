#include <gtest/gtest.h>

#include "blobs/fps_overlay.h"

namespace {

TEST(FpsCounterTest, RateOverWholeIntervalsOfAtLeastOneSecond) {
    FpsCounter counter;
    EXPECT_FALSE(counter.Count(10.0));  // the first frame starts the interval
    EXPECT_LT(counter.Rate(), 0.0);
    for (int i = 1; i < 60; ++i) {
        EXPECT_FALSE(counter.Count(10.0 + i / 60.0));
    }
    EXPECT_TRUE(counter.Count(11.0));  // 60 frames in 1 s
    EXPECT_DOUBLE_EQ(counter.Rate(), 60.0);

    // A slow interval: 3 frames over 1.5 s; the rate holds until the interval ends.
    EXPECT_FALSE(counter.Count(11.6));
    EXPECT_FALSE(counter.Count(11.9));
    EXPECT_DOUBLE_EQ(counter.Rate(), 60.0);
    EXPECT_TRUE(counter.Count(12.5));
    EXPECT_DOUBLE_EQ(counter.Rate(), 2.0);
}

TEST(FpsCounterTest, AStalledClockNeverEndsAnInterval) {
    FpsCounter counter;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(counter.Count(5.0));
    }
    EXPECT_LT(counter.Rate(), 0.0);
}

}  // namespace
