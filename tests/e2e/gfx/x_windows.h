#pragma once

#include <cstdint>
#include <vector>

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

// What the window shows, 0xRRGGBB per pixel, rows from the top; false when it cannot be read.
bool TestWindowImage(platform::NativeWindow window, int width, int height,
                     std::vector<uint32_t>* pixels);

// Paints the whole window in its background, now red, as the server does where the window was
// exposed, and sends it the expose.
void ExposeTestWindow(platform::NativeWindow window);

}  // namespace gfx_test
