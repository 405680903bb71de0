#pragma once

// Whether the screen-saver window was painted over, for drawing into it from another thread
// (the error screen on the render thread). Windows tells a window's own thread (WM_PAINT), so
// the window procedure counts the paint requests and the drawing thread compares counts.

#include <cstdint>

namespace platform::win32 {

// Called by a window procedure on WM_PAINT of a window that another thread draws into.
void NoteWindowPainted();

// How many paint requests were noted since the process started.
uint64_t WindowPaintCount();

}  // namespace platform::win32
