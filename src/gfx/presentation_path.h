#pragma once

// How a device on an X window shows its frames, chosen from the OpenGL renderer's name.

#include <string_view>

namespace gfx {

enum class PresentationPath {
    // A hardware driver: the EGL window surface, swapped with swap interval 1 (the driver
    // waits for the vertical retrace), nothing read back.
    WindowSurface,
    // A software rasterizer: drawn off screen, read back and put into the window as a
    // shared-memory image on the ticks of the monitor's refresh clock.
    SharedMemory,
};

// True for Mesa's and other software rasterizers (llvmpipe, softpipe, swrast, ...), and for an
// unknown (empty) renderer.
bool IsSoftwareRenderer(std::string_view renderer);

// WindowSurface for a hardware renderer, SharedMemory for a software one.
PresentationPath ChoosePresentationPath(std::string_view renderer);

}  // namespace gfx
