#pragma once

#include <atomic>
#include <thread>

#include "platform/native_window.h"

// State shared by the window thread and the render thread, one of each per process.

// The window the animation draws into (a native window); 0 until the saver's window is created.
// Written before the render thread starts, read by it (the error screen).
extern platform::NativeWindow renderWindow;

// The render thread; joined by the window thread before anything it uses is released.
extern std::thread renderThread;

// Set by the window thread to end the render thread; polled once per pass of its loops.
extern std::atomic<bool> stopRendering;

// True until every set-up step of the scene has succeeded; set again by the render thread when
// it falls back to the error screen.
extern std::atomic<bool> useErrorScreen;

// What the program was started as; recorded in configuration mode for the dialog.
// The folder of the program, where its own resources live.
extern const char* moduleInstance;

// FrameTimer time at which the last frame began; used by the render thread alone, kept from
// one render thread to the next.
extern double lastFrameTime;
