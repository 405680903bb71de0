/*
 * Counts frames over back-to-back spans and compares the mean rate of each with the refresh rate,
 * until one report has been made.
 */
#include "shell/display_rate.h"

bool DisplayRateWatch::FrameBegun(double t, double* framesPerSecond) {
    if (reported_ || refreshRate_ <= 0.0) {
        return false;
    }
    // This frame only opens the span, so `frames_` counts intervals: 120 in 2.0 s give 60 Hz.
    if (!started_) {
        started_ = true;
        spanStart_ = t;
        frames_ = 0;
        return false;
    }
    ++frames_;
    const double span = t - spanStart_;
    if (span < kSpanSeconds) {
        return false;
    }
    const double rate = static_cast<double>(frames_) / span;
    spanStart_ = t;
    frames_ = 0;
    if (rate >= kReachedFraction * refreshRate_) {
        return false;
    }
    reported_ = true;
    if (framesPerSecond) {
        *framesPerSecond = rate;
    }
    return true;
}
