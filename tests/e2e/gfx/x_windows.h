#pragma once

#include "platform/native_window.h"

// X windows for tests, behind plain functions so that test sources need not include Xlib
// (whose macros and `Window` type collide with GoogleTest and the program's names).

namespace gfx_test {

// Opens the connection on $DISPLAY; false without one.
bool OpenTestDisplay();
void CloseTestDisplay();

// A mapped top-level window of the given size.
platform::NativeWindow MapTestWindow(int width, int height);
void DestroyTestWindow(platform::NativeWindow window);

// The window's pixel as 0xRRGGBB (0xDEAD when it cannot be read).
unsigned long TestWindowPixel(platform::NativeWindow window, int x, int y);

void TestScreenSize(int* width, int* height);

}  // namespace gfx_test
