#pragma once

#include <cstdint>
#include <vector>

#include "platform/native_window.h"

// Test windows of exact size on the compositor of $WAYLAND_DISPLAY, behind plain functions so
// that test sources need not include Wayland headers. A window is the Wayland scene the
// product draws on (one layer surface of the given size at the top left corner of the
// output, standing in for the saver's full-screen outputs), so devices made on it present
// through the scene's wl_shm buffers or EGL window surfaces. One window at a time.

namespace gfx_test {

// Connects to the compositor; false without one or without layer-shell.
bool OpenWaylandTestDisplay();
void CloseWaylandTestDisplay();

// The scene's window (the surface shown, black) of the given size; 0 on failure.
platform::NativeWindow MapWaylandTestWindow(int width, int height);
// The same scene as two outputs: its left half at the first output's corner, its right half
// at the second's (0 without a second output).
platform::NativeWindow MapWaylandSplitTestWindow(int width, int height);
// The same with the right half at half the resolution (every second scene pixel), as an output
// of scale 1 beside one of scale 2 shows the scene. Its image holds buffer pixel (x, y) of that
// half at (width / 2 + x, y).
platform::NativeWindow MapWaylandSplitHalfTestWindow(int width, int height);
void DestroyWaylandTestWindow(platform::NativeWindow window);

// What the compositor shows of the window, 0xRRGGBB per pixel, rows from the top (a
// screenshot); false when it cannot be taken.
bool WaylandTestWindowImage(platform::NativeWindow window, int width, int height,
                            std::vector<uint32_t>* pixels);

// Shows a red surface over the window and takes it away again: the compositor then paints
// the whole window again from the buffer it was last given, not only from what changed.
void ExposeWaylandTestWindow(platform::NativeWindow window);

}  // namespace gfx_test
