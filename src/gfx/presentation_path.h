#pragma once

// How a device on a window shows its frames, chosen from the OpenGL renderer's name.

#include <string_view>

namespace gfx {

enum class PresentationPath {
    // A hardware driver: the window's own surface (EGL on Linux, WGL on Windows), swapped with
    // swap interval 1 (the driver waits for the vertical retrace), nothing read back.
    WindowSurface,
    // A software rasterizer: drawn off screen, read back and copied into the window on the
    // ticks of the monitor's refresh clock (on Linux X11 as a shared-memory image). Headless
    // surfaces also draw off screen; they show nothing.
    OffScreenCopy,
};

// True for Mesa's and other software rasterizers (llvmpipe, softpipe, swrast, ...), and for an
// unknown (empty) renderer.
bool IsSoftwareRenderer(std::string_view renderer);

// WindowSurface for a hardware renderer, OffScreenCopy for a software one.
PresentationPath ChoosePresentationPath(std::string_view renderer);

}  // namespace gfx
