#pragma once

#include <atomic>
#include <functional>

#include "platform/native_window.h"

// The error screen: the error picture of the user's language centred on black with the logo
// in the lower-left corner, or only a reduced logo in a window smaller than 640 x 480, shown
// on `window` (a native window) until `stop` is set; `now` is the clock in seconds. Runs on the
// render thread with a window system connection of its own, and sleeps between looks at the flag
// (at most 0.01 s at a time). Returns at once, having drawn nothing, when the error picture or the
// logo cannot be loaded from the resource archive.
void ShowErrorScreen(platform::NativeWindow window, const std::atomic<bool>& stop,
                     const std::function<double()>& now);
