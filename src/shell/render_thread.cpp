/*
 * Runs the saver's frames on the render thread: a hardware check, then a blanked slowness test,
 * then visible frames until the stop flag is set. RunRenderLoop reaches the program only through
 * the callbacks and pointers of its RenderLoop, which ProgramRenderLoop fills from the window, the
 * clocks, the logger and the shared shell state. A failed check or test sets the shared error flag
 * and hands over to the error screen. The window has to be built before the thread starts, because
 * its scene view is copied once for the whole run.
 */
#include "shell/render_thread.h"

#include <string>

#include "blobs/frame.h"
#include "hwcheck/check_hardware.h"
#include "hwcheck/error_screen.h"
#include "platform/clock.h"
#include "platform/logger.h"
#include "shell/display_rate.h"
#include "shell/frame_timer.h"
#include "shell/shell_state.h"
#include "shell/window.h"

int RunRenderLoop(const RenderLoop& loop) {
    bool measuring = true;
    // Wide enough never to wrap, however long the saver runs.
    int64_t framesDrawn = 0;

    auto tooSlow = [&](int64_t finished, double seconds) {
        if (loop.reportTooSlow) {
            loop.reportTooSlow(finished, seconds);
        }
    };
    // The flag outlasts this run: a later loop that finds it still set goes to the error screen
    // without drawing a test frame.
    auto fallBack = [&] {
        loop.useErrorScreen->store(true);
        if (loop.showErrorScreen) {
            loop.showErrorScreen();
        }
        return 0;
    };

    // Without a `checkHardware` callback the machine counts as suitable.
    if (loop.checkHardware && !loop.checkHardware()) {
        return fallBack();
    }
    if (loop.useErrorScreen->load() || !loop.renderFrame) {
        // The window thread could not get the scene ready.
        if (loop.showErrorScreen) {
            loop.showErrorScreen();
        }
        return 0;
    }

    double twentiethEnd = 0.0;  // seconds after the start at which the 20th frame ended
    const double frequency = static_cast<double>(loop.counterFrequency);
    const int64_t threadStart = loop.counterNow();
    const double t0 = loop.getTime();
    // A rate of 0 keeps the watch silent, so the call of `reportRateNotReached` below needs no
    // null test of its own.
    DisplayRateWatch rateWatch(loop.reportRateNotReached ? loop.refreshRate : 0.0);
    if (loop.stopRendering->load()) {
        return 0;
    }

    for (;;) {
        const double t = loop.getTime();
        if (t - *loop.lastFrameTime > kMinFrameSpacing) {
            *loop.lastFrameTime = t;
            if (measuring) {
                loop.renderFrame(true);
                // Finished later than one second after the start, and too few before it.
                const double elapsed =
                    static_cast<double>(loop.counterNow() - threadStart) / frequency;
                // `framesDrawn` does not yet include the frame just finished. If the 20th frame
                // ends at 1.2 s it is still 19 and the test fails; if the 21st ends at 1.05 s it
                // is 20 and the test goes on.
                if (elapsed > kSlownessTestSeconds && framesDrawn < kSlownessTestFrames) {
                    tooSlow(framesDrawn + 1, elapsed);
                    return fallBack();
                }
                if (framesDrawn + 1 == kSlownessTestFrames) {
                    twentiethEnd = elapsed;
                }
                // Begun later than one second after the start: the test ends here.
                if (t - t0 > kSlownessTestSeconds) {
                    if (framesDrawn < kSlownessTestFrames) {
                        tooSlow(framesDrawn + 1, elapsed);
                        return fallBack();
                    }
                    // The frame that ends the test was itself still blanked; the next one is the
                    // first visible frame. `twentiethEnd` is set by now, since at least 20 frames
                    // came before this one.
                    measuring = false;
                    if (loop.reportPassed) {
                        loop.reportPassed(twentiethEnd);
                    }
                }
            } else {
                // One animation step per frame, however slow the frames: a slow machine is
                // told in the log, not caught up.
                double framesPerSecond = 0.0;
                // Fed with visible frames only, so the slower start-up frames do not lower the
                // measured rate.
                if (rateWatch.FrameBegun(t, &framesPerSecond)) {
                    loop.reportRateNotReached(framesPerSecond, loop.refreshRate);
                }
                loop.renderFrame(false);
            }
            ++framesDrawn;
        }
        // Polled also on passes that draw nothing, so a stop request waits for at most the frame
        // in progress.
        if (loop.stopRendering->load()) {
            return 0;
        }
    }
}

// Call it once the window's set-up is over: the refresh rate and the scene view are taken as they
// are at this moment.
RenderLoop ProgramRenderLoop() {
    RenderLoop loop;
    loop.getTime = [] { return FrameTimer::Instance().GetTime(); };
    loop.counterNow = [] { return platform::CounterNow(); };
    loop.counterFrequency = platform::CounterFrequency();
    loop.checkHardware = [] {
        std::string adapter;
        const bool suitable = CheckHardware(&adapter);
        if (!suitable) {
            WorkSpace::Logger::Instance().Write(
                "RenderThreadProc() - hardware check rejected the adapter: %s", adapter.c_str());
        }
        return suitable;
    };
    loop.reportTooSlow = [](int64_t framesDrawn, double seconds) {
        WorkSpace::Logger::Instance().Write(
            "RenderThreadProc() - too slow: %lld frames in %.3f s, error screen shown",
            static_cast<long long>(framesDrawn), seconds);
    };
    loop.reportPassed = [](double seconds) {
        WorkSpace::Logger::Instance().Write(
            "RenderThreadProc() - start-up test passed: 20th frame at %.3f s", seconds);
    };
    // There is no device when the window thread rejected the hardware or could not create one; the
    // rate then stays 0, which means unknown.
    if (const gfx::Device* device = Window::Instance().device) {
        const gfx::Device::PresentationInfo info = device->GetPresentationInfo();
        loop.refreshRate = info.offScreen ? 0.0 : info.refreshRate;
    }
    loop.reportRateNotReached = [](double framesPerSecond, double refreshRate) {
        WorkSpace::Logger::Instance().Write(
            "RenderThreadProc() - display rate not reached: %.1f of %.2f frames per second",
            framesPerSecond, refreshRate);
    };
    loop.showErrorScreen = [] {
        ShowErrorScreen(renderWindow, stopRendering,
                        [] { return FrameTimer::Instance().GetTime(); });
    };
    // The window was built before this thread started and is released only after it ended.
    loop.renderFrame = [view = Window::Instance().GetSceneView()](bool measuring) {
        RenderFrame(view, measuring);
    };
    // Pointers to the shared state, not copies, so the loop sees a stop request from the window
    // thread and its fallback is visible outside.
    loop.stopRendering = &stopRendering;
    loop.useErrorScreen = &useErrorScreen;
    loop.lastFrameTime = &lastFrameTime;
    return loop;
}

int RenderThreadProc() {
    return RunRenderLoop(ProgramRenderLoop());
}
