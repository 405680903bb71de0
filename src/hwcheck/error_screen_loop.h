#pragma once

// The error screen's steps over plain inputs, so tests can run it on an off-screen bitmap
// with a clock and a stop flag of their own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "resources/canvas.h"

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
    // Ends the loop once set.
    const std::atomic<bool>* stop = nullptr;
    // Time of the last redraw, kept from one run to the next.
    double* lastRedrawTime = nullptr;
};

// The archive name of the error picture for a language index; English when the index is
// unknown or could not be read.
const char* ErrorPictureName(bool languageRead, std::uint32_t language);

// Loads the pictures, then redraws whenever more than 0.01 s have passed since the last
// redraw, until `stop` is set; releases everything in order and returns.
void RunErrorScreen(const ErrorScreenInputs& inputs);
