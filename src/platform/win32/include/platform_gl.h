#pragma once

// The OpenGL 3.3 core header of the Windows platform for the graphics layer (gfx/gl_api.h):
// the program's own loader, which declares the names of GL/glcorearb.h (glGenBuffers,
// GL_TEXTURE_2D, ...) and resolves them over wglGetProcAddress and opengl32's exports once a
// context is current.

#include "platform/win32/gl_loader.h"
