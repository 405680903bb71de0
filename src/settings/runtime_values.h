#pragma once

#include <cstdint>

// What the blob effect and the window take from the four settings.
struct RuntimeValues {
    float speedDivisor;             // start velocities are divided by it
    float blobScale;                // size of every drawn blob
    std::int32_t schemeIndex;       // number of the cube-map entry
    std::int32_t showUserPictures;  // non-zero draws the picture background
};

// speedDivisor = (101 - speed) * 1000 and blobScale = size / 100, each step formed in
// double precision and rounded to single precision. Speed and size outside 1..100
// (only an edited file holds such values) are clamped into 1..100 first, so the
// divisor is always positive. Scheme and show pass through unchanged.
RuntimeValues ComputeRuntimeValues(std::int32_t speed, std::int32_t size, std::int32_t scheme,
                                   std::int32_t show);
