/*
 * Builds the attribute list for asking EGL for window configs and picks one from the sizes of
 * those offered; EGL treats the colour sizes as minimums, so the exact test is made here.
 */
#include "platform/linux/egl_config_choice.h"

#include <epoxy/egl.h>

namespace gfx {

int ChooseExactEightBitConfig(std::span<const EglConfigSizes> configs) {
    int best = -1;
    // Lower is better: alpha first, then the bits of the buffers nothing draws into.
    auto cost = [](const EglConfigSizes& c) {
        // The alpha penalty of 65536 outweighs ordinary depth and stencil sizes: no alpha with 24
        // and 8 bits costs 32 and still wins.
        return (c.alpha == 0 ? 0 : 1 << 16) + c.depth + c.stencil;
    };
    for (size_t i = 0; i < configs.size(); ++i) {
        const EglConfigSizes& c = configs[i];
        if (c.red != 8 || c.green != 8 || c.blue != 8 || (c.alpha != 0 && c.alpha != 8)) {
            continue;
        }
        if (best < 0 || cost(c) < cost(configs[static_cast<size_t>(best)])) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::array<int32_t, 13> WindowConfigAttributes(int depthBits) {
    return {EGL_SURFACE_TYPE,
            EGL_WINDOW_BIT,
            EGL_RENDERABLE_TYPE,
            EGL_OPENGL_BIT,
            EGL_RED_SIZE,
            8,
            EGL_GREEN_SIZE,
            8,
            EGL_BLUE_SIZE,
            8,
            EGL_DEPTH_SIZE,
            depthBits,
            EGL_NONE};
}

}  // namespace gfx
