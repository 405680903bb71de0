#pragma once

// The OpenGL 3.3 core types, constants and functions for the portable graphics code: the one
// header it includes for GL. Linux takes them from libepoxy, which resolves every entry point
// for the current context. Windows takes them from the program's own loader
// (platform/win32/gl_loader.h): it declares the same names (glGenBuffers, GL_TEXTURE_2D, ...)
// with the types of GL/glcorearb.h, resolved over wglGetProcAddress and opengl32's exports
// once a context is current.

#ifdef _WIN32
#include "platform/win32/gl_loader.h"
#else
#include <epoxy/gl.h>
#endif
