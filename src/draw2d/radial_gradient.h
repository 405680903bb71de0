#pragma once

#include <cmath>

namespace canvas {

// Whether a radial gradient's circle and focus can be drawn: every value finite, a positive
// radius, and the focus strictly inside the circle.
inline bool ValidRadialGradient(float cx, float cy, float radius, float fx, float fy) {
    const float values[] = {cx, cy, radius, fx, fy};
    for (float v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return radius > 0 && std::hypot(fx - cx, fy - cy) < radius;
}

}  // namespace canvas
