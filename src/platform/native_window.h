#pragma once

// The id of a native window, as the operating system names it: an X11 window id on Linux, an
// HWND's value on Windows. One unsigned integer wide enough for both (a pointer's width), so
// portable code passes window ids around without naming the platform; 0 is no window.

#include <cstdint>

namespace platform {

using NativeWindow = std::uintptr_t;

}  // namespace platform
