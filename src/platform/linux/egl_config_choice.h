#pragma once

// The choice among the EGL configs a display offers for a window surface on a compositor.
// EGL on Wayland may list a 10-bit config (XRGB2101010) first; a compositor then converts
// every frame, which costs a third of its frame rate. So only configs with exactly 8 bits of
// red, green and blue are taken.

#include <array>
#include <cstdint>
#include <span>

namespace gfx {

// The sizes in bits of one config's buffers.
struct EglConfigSizes {
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
};

// The index of the config to take: exactly 8 bits of red, green and blue, and no alpha (an
// opaque XRGB8888 buffer: nothing under the surface shows through) before 8 bits of alpha;
// among equals the fewest depth and stencil bits (the frame is drawn off screen and copied
// in), then the first. -1 when no config has exactly 8-bit colour.
int ChooseExactEightBitConfig(std::span<const EglConfigSizes> configs);

// The eglChooseConfig attributes (ending with EGL_NONE) of a window config for OpenGL with at
// least 8 bits of red, green and blue and at least `depthBits` of depth.
std::array<int32_t, 13> WindowConfigAttributes(int depthBits);

}  // namespace gfx
