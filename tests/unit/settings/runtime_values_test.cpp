/*
 * Pins how ComputeRuntimeValues turns the speed and size settings into the numbers used at run
 * time. Speed and size are clamped to 1..100 first, then the divisor is 101000 - 1000 * speed and
 * the scale is size / 100, while the last two arguments pass through untouched.
 */
#include <gtest/gtest.h>

#include "settings/runtime_values.h"

// Speed 60 gives 101000 - 60000 = 41000, so a higher speed means a smaller divisor.
TEST(ComputeRuntimeValues, ExactValuesInRange) {
    struct Case {
        int speed, size;
        float divisor, scale;
    } cases[] = {
        {60, 90, 41000.0f, 0.9f},
        {100, 100, 1000.0f, 1.0f},
        {1, 1, 100000.0f, 0.01f},
        {50, 33, 51000.0f, 0.33f},
    };
    for (const Case& c : cases) {
        RuntimeValues v = ComputeRuntimeValues(c.speed, c.size, 2, 1);
        EXPECT_EQ(v.speedDivisor, c.divisor) << c.speed;
        EXPECT_EQ(v.blobScale, c.scale) << c.size;
        EXPECT_EQ(v.schemeIndex, 2);
        EXPECT_EQ(v.showUserPictures, 1);
    }
}

// Without the clamp, speed 101 would give a divisor of exactly 0 and INT32_MAX would overflow the
// multiplication.
TEST(ComputeRuntimeValues, OutOfRangeClampedSoDivisorStaysPositive) {
    struct Case {
        int speed, size;
        float divisor, scale;
    } cases[] = {
        {0, 0, 100000.0f, 0.01f},
        {101, 250, 1000.0f, 1.0f},
        {-5, -90, 100000.0f, 0.01f},
        {INT32_MAX, INT32_MAX, 1000.0f, 1.0f},
        {INT32_MIN, INT32_MIN, 100000.0f, 0.01f},
    };
    for (const Case& c : cases) {
        RuntimeValues v = ComputeRuntimeValues(c.speed, c.size, 0, 0);
        EXPECT_EQ(v.speedDivisor, c.divisor) << c.speed;
        EXPECT_GT(v.speedDivisor, 0.0f);
        EXPECT_EQ(v.blobScale, c.scale) << c.size;
    }
}

TEST(ComputeRuntimeValues, SchemeAndShowPassUnchanged) {
    RuntimeValues v = ComputeRuntimeValues(60, 90, -1, 7);
    EXPECT_EQ(v.schemeIndex, -1);
    EXPECT_EQ(v.showUserPictures, 7);
    v = ComputeRuntimeValues(60, 90, 17, 0);
    EXPECT_EQ(v.schemeIndex, 17);
    EXPECT_EQ(v.showUserPictures, 0);
}
