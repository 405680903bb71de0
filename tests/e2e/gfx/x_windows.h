#pragma once

// X windows for tests, behind plain functions so that test sources need not include Xlib
// (whose macros and `Window` type collide with GoogleTest and the program's names).

namespace gfx_test {

// Opens the connection on $DISPLAY; false without one.
bool OpenTestDisplay();
void CloseTestDisplay();

// A mapped top-level window of the given size.
unsigned long MapTestWindow(int width, int height);
void DestroyTestWindow(unsigned long window);

// The window's pixel as 0xRRGGBB (0xDEAD when it cannot be read).
unsigned long TestWindowPixel(unsigned long window, int x, int y);

void TestScreenSize(int* width, int* height);

}  // namespace gfx_test
