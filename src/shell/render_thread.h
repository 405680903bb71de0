#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// What the render loop works with. RenderThreadProc uses the program's own pieces; tests give
// a fake clock, frame, hardware check and error screen.
struct RenderLoop {
    std::function<double()> getTime;      // FrameTimer seconds
    std::function<int64_t()> counterNow;  // high-resolution counter ticks
    int64_t counterFrequency = 0;         // ticks per second
    std::function<bool()> checkHardware;  // true: the machine is suitable
    std::function<void()> showErrorScreen;
    std::function<void(bool measuring)> renderFrame;  // measuring: draw the frame blanked
    // Told why the loop falls back to the error screen: the slowness test failed with
    // `framesDrawn` frames finished `seconds` after the thread's start. May be null.
    std::function<void(int64_t framesDrawn, double seconds)> reportTooSlow;
    // Optional: the test passed; `seconds` after the thread's start the 20th frame ended.
    std::function<void(double seconds)> reportPassed;
    // The display's refresh rate in Hz (0: unknown) and, optional, the report made once when
    // the visible frames come at less than it (DisplayRateWatch).
    double refreshRate = 0.0;
    std::function<void(double framesPerSecond, double refreshRate)> reportRateNotReached;
    std::atomic<bool>* stopRendering = nullptr;
    std::atomic<bool>* useErrorScreen = nullptr;
    double* lastFrameTime = nullptr;
};

// Frames start strictly more than this many seconds apart.
constexpr double kMinFrameSpacing = 0.001;
// Within the first second of a render thread at least this many frames must be finished.
constexpr double kSlownessTestSeconds = 1.0;
constexpr int kSlownessTestFrames = 20;

// Chooses between the error screen and the animation and runs it until `stopRendering` is
// set. Frames of the first second are blanked; a machine that does not finish 20 frames in it
// falls back to the error screen for good. Returns 0.
int RunRenderLoop(const RenderLoop& loop);

// The loop wired to the program's clock, frame, hardware check and error screen.
RenderLoop ProgramRenderLoop();

// Entry of the render thread: RunRenderLoop(ProgramRenderLoop()).
int RenderThreadProc();
