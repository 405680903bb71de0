#pragma once

// The OpenGL 3.3 core header of the Linux platform for the graphics layer (gfx/gl_api.h):
// libepoxy, which resolves every entry point for the context that is current.

#include <epoxy/gl.h>
