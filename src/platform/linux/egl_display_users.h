#pragma once

// EGL displays shared by several users: several Direct3D objects may draw on one EGL display
// (the surfaceless one always), and eglTerminate would end them all; so a display is
// terminated when its last user goes.

#include <epoxy/egl.h>

namespace gfx {

// Initializes `display` for its first user; counts the others. False when EGL refuses it.
bool InitializeEgl(EGLDisplay display);
// The user goes; the last one terminates the display.
void TerminateEgl(EGLDisplay display);

}  // namespace gfx
