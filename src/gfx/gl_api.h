#pragma once

// The OpenGL 3.3 core types, constants and functions for the portable graphics code: the one
// header it includes for GL. The platform supplies them: each platform folder has an
// include/platform_gl.h (platform/linux: libepoxy; platform/win32: the program's own loader)
// that the gfx target finds on its include path, and every GL name it declares has the type of
// GL/glcorearb.h.

#include <platform_gl.h>
