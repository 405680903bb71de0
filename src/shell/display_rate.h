#pragma once

// Whether the frames keep up with the display. The animation advances one step per frame, so
// frames slower than a refresh period slow the blobs down; the log says so once, which tells
// a slow machine (or a screen too large for it) from a fault.

#include <cstdint>

class DisplayRateWatch {
  public:
    // `refreshRate` in Hz; 0 or less (unknown, off screen): nothing is ever reported.
    explicit DisplayRateWatch(double refreshRate) : refreshRate_(refreshRate) {}

    // A visible frame begins at `t` seconds. True once, for the first span of kSpanSeconds
    // whose frames came at less than kReachedFraction of the refresh rate; `framesPerSecond`
    // then holds their rate.
    bool FrameBegun(double t, double* framesPerSecond);

    double RefreshRate() const { return refreshRate_; }

    // Long enough that a single stall (a picture uploaded, another program's burst) does not
    // count; short enough to say it soon.
    static constexpr double kSpanSeconds = 2.0;
    static constexpr double kReachedFraction = 0.9;

  private:
    double refreshRate_;
    bool started_ = false;
    bool reported_ = false;
    double spanStart_ = 0.0;
    int64_t frames_ = 0;  // begun since spanStart_
};
