#pragma once

// The error screen's steps over plain inputs, so tests can run it on an off-screen bitmap
// with a clock and a stop flag of their own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "draw2d/canvas.h"

struct ErrorScreenInputs {
    // The window's client rectangle: its right and bottom edges.
    float width = 0.0f;
    float height = 0.0f;
    // Reads the language setting; false when it cannot be read.
    std::function<bool(std::uint32_t& language)> readLanguage;
    // Loads an archive picture; null when the archive has none.
    std::function<std::unique_ptr<canvas::Bitmap>(const char* name)> loadPicture;
    // Makes the drawing surface of the window.
    std::function<canvas::Surface()> createWindowSurface;
    // The clock in seconds.
    std::function<double()> now;
    // Waits about this many seconds (at most kErrorScreenPollSeconds). Null: no wait.
    std::function<void(double seconds)> sleep;
    // True when something may have painted over the window since the last call (an expose).
    // Null: the window always counts as painted over.
    std::function<bool()> windowDamaged;
    // Ends the loop once set.
    const std::atomic<bool>* stop = nullptr;
    // Time of the last redraw, kept from one run to the next.
    double* lastRedrawTime = nullptr;
};

// Redraws are more than this many seconds apart.
inline constexpr double kErrorScreenRedrawSpacing = 0.01;
// The loop sleeps at most this long between two looks at the stop flag.
inline constexpr double kErrorScreenPollSeconds = 0.01;
// A window not known to be painted over is still redrawn this often.
inline constexpr double kErrorScreenRefreshSeconds = 1.0;

// The archive name of the error picture for a language index; English when the index is
// unknown or could not be read.
const char* ErrorPictureName(bool languageRead, std::uint32_t language);

// Loads the pictures and composes the screen once off screen, then, until `stop` is set,
// copies it to the window whenever more than 0.01 s have passed since the last redraw and
// the window needs it (the first time, after it was painted over, or once a second), and
// sleeps between looks at the flag; releases everything in order and returns.
void RunErrorScreen(const ErrorScreenInputs& inputs);
