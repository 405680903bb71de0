#include "shell/render_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

constexpr int64_t kMs = 1'000'000;  // counter ticks (ns) per millisecond
constexpr int64_t kSecond = 1'000 * kMs;

// A machine with a fake counter. Reading the FrameTimer costs `spin`; a frame costs `frame`.
// `timerDrift` moves only the FrameTimer clock at each reading, so the two clocks can part.
struct Row {
    const char* name;
    bool hardwareOk = true;
    bool useErrorScreenAtStart = false;
    bool stopAtStart = false;
    int64_t frame = 5 * kMs;
    int64_t spin = kMs / 10;
    int64_t timerDrift = 0;
    int64_t clockStart = 0;           // FrameTimer time when the thread starts
    double lastFrameTimeAtStart = 0;  // left by an earlier render thread
    double runFor = 3.0;              // stopRendering is set this long after the start
    double refreshRate = 0.0;         // the display's, 0: unknown
    // Expected:
    bool errorScreen = false;
    int framesDrawn = -1;  // -1: not checked
    bool animates = false;
    bool rateNotReached = false;  // the log says so, once
};

struct LoopRun {
    int hardwareChecks = 0;
    int errorScreens = 0;
    struct Frame {
        double start;
        bool measuring;
    };
    std::vector<Frame> frames;
    bool useErrorScreenAtEnd = false;
    double lastFrameTime = 0;
    int tooSlowReports = 0;
    int64_t reportedFrames = -1;
    double reportedSeconds = -1;
    int passedReports = 0;
    double passedSeconds = -1;
    int rateReports = 0;
    double reportedRate = -1;
};

LoopRun Drive(const Row& row) {
    LoopRun run;
    int64_t counter = row.clockStart;
    int64_t timerExtra = 0;
    double lastTime = 0;
    int64_t readings = 0;
    std::atomic<bool> stop{row.stopAtStart};
    std::atomic<bool> useError{row.useErrorScreenAtStart};
    double lastFrameTime = row.lastFrameTimeAtStart;
    const double start = static_cast<double>(row.clockStart) / kSecond;
    run.frames.reserve(100000);

    RenderLoop loop;
    loop.counterFrequency = kSecond;
    loop.counterNow = [&] { return counter; };
    loop.getTime = [&] {
        lastTime = static_cast<double>(counter + timerExtra) / kSecond;
        counter += row.spin;
        timerExtra += row.timerDrift;
        // Never hang the test, whatever the loop does.
        if (lastTime - start > row.runFor || ++readings > 50'000'000) {
            stop = true;
        }
        return lastTime;
    };
    loop.renderFrame = [&](bool measuring) {
        run.frames.push_back({lastTime, measuring});
        counter += row.frame;
    };
    loop.checkHardware = [&] {
        ++run.hardwareChecks;
        return row.hardwareOk;
    };
    loop.showErrorScreen = [&] { ++run.errorScreens; };
    loop.reportTooSlow = [&](int64_t frames, double seconds) {
        ++run.tooSlowReports;
        run.reportedFrames = frames;
        run.reportedSeconds = seconds;
    };
    loop.reportPassed = [&](double seconds) {
        ++run.passedReports;
        run.passedSeconds = seconds;
    };
    loop.refreshRate = row.refreshRate;
    loop.reportRateNotReached = [&](double framesPerSecond, double refreshRate) {
        ++run.rateReports;
        run.reportedRate = framesPerSecond;
        EXPECT_EQ(refreshRate, row.refreshRate);
    };
    loop.stopRendering = &stop;
    loop.useErrorScreen = &useError;
    loop.lastFrameTime = &lastFrameTime;

    EXPECT_EQ(RunRenderLoop(loop), 0);
    run.useErrorScreenAtEnd = useError;
    run.lastFrameTime = lastFrameTime;
    return run;
}

TEST(RenderThreadTest, PacingAndSlownessTest) {
    const Row rows[] = {
        {.name = "fast machine", .animates = true},
        {.name = "twentieth frame finished just in time", .frame = 49 * kMs, .animates = true},
        {.name = "twentieth frame late", .frame = 51 * kMs, .errorScreen = true, .framesDrawn = 20},
        {.name = "first frame alone takes over a second",
         .frame = 1500 * kMs,
         .errorScreen = true,
         .framesDrawn = 1},
        // The counter says the frames are quick, but the FrameTimer passes one second before
        // 20 frames have begun: the second test falls back.
        {.name = "frames begin too late",
         .frame = kMs,
         .timerDrift = 100 * kMs,
         .errorScreen = true,
         .framesDrawn = 10},
        {.name = "stopRendering set before the loop", .stopAtStart = true, .framesDrawn = 0},
        {.name = "useErrorScreen already true",
         .useErrorScreenAtStart = true,
         .errorScreen = true,
         .framesDrawn = 0},
        {.name = "hardware unsuitable", .hardwareOk = false, .errorScreen = true, .framesDrawn = 0},
        {.name = "no frame work: frames start every 1 ms and a bit",
         .frame = 0,
         .spin = kMs * 3 / 10,
         .runFor = 1.5,
         .animates = true},
        // A second thread in the same process: the FrameTimer and lastFrameTime carry on, so
        // its first frame comes at once, while its slowness test starts from its own start.
        {.name = "second render thread",
         .clockStart = 50 * kSecond,
         .lastFrameTimeAtStart = 49.9,
         .animates = true},
        // Frames of 25 ms on a 60 Hz display: each frame still moves the blobs one step, and
        // the log says once that the rate was not reached.
        {.name = "frames slower than the display",
         .frame = 25 * kMs,
         .runFor = 8.0,
         .refreshRate = 60.0,
         .animates = true,
         .rateNotReached = true},
        {.name = "frames as fast as the display",
         .runFor = 8.0,
         .refreshRate = 60.0,
         .animates = true},
        {.name = "slow frames, display rate unknown",
         .frame = 25 * kMs,
         .runFor = 8.0,
         .animates = true},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LoopRun run = Drive(row);
        const double t0 = static_cast<double>(row.clockStart) / kSecond;

        EXPECT_EQ(run.hardwareChecks, 1);
        EXPECT_EQ(run.errorScreens, row.errorScreen ? 1 : 0);
        // Only a failed slowness test is reported, with the frames finished and the time.
        const bool tooSlow = row.errorScreen && !run.frames.empty();
        EXPECT_EQ(run.tooSlowReports, tooSlow ? 1 : 0);
        if (tooSlow) {
            EXPECT_EQ(run.reportedFrames, static_cast<int64_t>(run.frames.size()));
            EXPECT_GT(run.reportedSeconds, 0.0);
        }
        EXPECT_EQ(run.useErrorScreenAtEnd, row.errorScreen || row.useErrorScreenAtStart);
        if (row.framesDrawn >= 0) {
            EXPECT_EQ(static_cast<int>(run.frames.size()), row.framesDrawn);
        }

        // Frames of the first second are blanked; after the test every frame is visible.
        bool seenVisible = false;
        for (size_t i = 0; i < run.frames.size(); ++i) {
            const LoopRun::Frame& f = run.frames[i];
            if (f.start - t0 <= 1.0) {
                EXPECT_TRUE(f.measuring) << "frame " << i << " at " << f.start;
            }
            if (!f.measuring) {
                seenVisible = true;
            } else {
                EXPECT_FALSE(seenVisible) << "blanked frame " << i << " after the test";
            }
            if (i > 0) {
                EXPECT_GT(f.start - run.frames[i - 1].start, kMinFrameSpacing) << "frame " << i;
            }
        }
        EXPECT_EQ(seenVisible, row.animates);
        // A passed test is reported once, with the end of the 20th frame on its own clock.
        EXPECT_EQ(run.passedReports, row.animates ? 1 : 0);
        if (row.animates) {
            EXPECT_GT(run.passedSeconds, 20.0 * static_cast<double>(row.frame) / kSecond);
            EXPECT_LE(run.passedSeconds, 1.0);
        }
        if (row.errorScreen) {
            EXPECT_FALSE(seenVisible);
        }
        EXPECT_EQ(run.rateReports, row.rateNotReached ? 1 : 0);
        if (row.rateNotReached) {
            EXPECT_GT(run.reportedRate, 0.0);
            EXPECT_LT(run.reportedRate, row.refreshRate);
        }
        if (!run.frames.empty()) {
            EXPECT_EQ(run.lastFrameTime, run.frames.back().start);
        }
        if (row.lastFrameTimeAtStart != 0 && !run.frames.empty()) {
            // The loop's first reading comes right after t0's: the first pass draws.
            EXPECT_DOUBLE_EQ(run.frames.front().start, t0 + static_cast<double>(row.spin) / kSecond)
                << "first frame held back";
        }
    }
}

// The window thread sets the flag and waits; the render thread sees it within one pass.
TEST(RenderThreadTest, StopFromTheWindowThreadEndsTheThread) {
    std::atomic<bool> stop{false};
    std::atomic<bool> useError{false};
    std::atomic<int> frames{0};
    double lastFrameTime = 0;

    RenderLoop loop;
    loop.counterFrequency = platform::CounterFrequency();
    loop.counterNow = [] { return platform::CounterNow(); };
    loop.getTime = [] {
        return static_cast<double>(platform::CounterNow()) / platform::CounterFrequency();
    };
    loop.renderFrame = [&](bool) { ++frames; };
    loop.checkHardware = [] { return true; };
    loop.showErrorScreen = [] { FAIL() << "error screen on a fast machine"; };
    loop.stopRendering = &stop;
    loop.useErrorScreen = &useError;
    loop.lastFrameTime = &lastFrameTime;

    std::thread thread([&] { RunRenderLoop(loop); });
    while (frames < 3) {
        std::this_thread::yield();
    }
    stop = true;
    thread.join();
    EXPECT_GE(frames.load(), 3);
}

}  // namespace
