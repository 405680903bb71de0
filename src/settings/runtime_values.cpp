/*
 * Clamps speed and size, then turns them into the float factors of the result; the other two
 * settings are copied.
 */
#include "settings/runtime_values.h"

#include <algorithm>

RuntimeValues ComputeRuntimeValues(std::int32_t speed, std::int32_t size, std::int32_t scheme,
                                   std::int32_t show) {
    speed = std::clamp<std::int32_t>(speed, 1, 100);
    size = std::clamp<std::int32_t>(size, 1, 100);
    RuntimeValues values;
    // Speed 100 gives 1 and a divisor of 1000; speed 1 gives 100 and 100000.
    const float difference = static_cast<float>(101.0 - static_cast<double>(speed));
    values.speedDivisor = static_cast<float>(static_cast<double>(difference) * 1000.0);
    values.blobScale = static_cast<float>(static_cast<double>(size) / 100.0);
    values.schemeIndex = scheme;
    values.showUserPictures = show;
    return values;
}
