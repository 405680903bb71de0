// The config of the Wayland window surfaces: exactly 8-bit colour whatever EGL lists first.

#include "platform/linux/egl_config_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gfx::EglConfigSizes;

// Each constant lists red, green, blue, alpha, depth and stencil sizes in that order, so
// kXrgb8888Depth is 8-bit colour without alpha, with 24 bits of depth and 8 of stencil.
constexpr EglConfigSizes kXrgb2101010{10, 10, 10, 0, 0, 0};
constexpr EglConfigSizes kArgb2101010{10, 10, 10, 2, 24, 8};
constexpr EglConfigSizes kXrgb8888{8, 8, 8, 0, 0, 0};
constexpr EglConfigSizes kXrgb8888Depth{8, 8, 8, 0, 24, 8};
constexpr EglConfigSizes kArgb8888{8, 8, 8, 8, 0, 0};
constexpr EglConfigSizes kRgb565{5, 6, 5, 0, 16, 0};
constexpr EglConfigSizes kRgba16f{16, 16, 16, 16, 0, 0};

TEST(EglConfigChoice, TakesExactEightBitColourWhereverItIsListed) {
    struct Case {
        const char* name;
        std::vector<EglConfigSizes> configs;
        int expected;
    };
    // The expected value is an index into the list, or -1 when no entry fits. In "opaque before
    // alpha" index 1 wins although it carries depth and index 0 does not, so a missing alpha
    // counts for more than a missing depth buffer.
    const Case cases[] = {
        {"10-bit first, 8-bit later", {kXrgb2101010, kArgb2101010, kRgb565, kXrgb8888}, 3},
        {"only 8-bit", {kXrgb8888}, 0},
        {"opaque before alpha", {kArgb8888, kXrgb8888Depth}, 1},
        {"alpha 8 when nothing opaque", {kXrgb2101010, kArgb8888}, 1},
        {"no depth before depth", {kXrgb8888Depth, kXrgb8888}, 1},
        {"the first of equals", {kXrgb8888, kXrgb8888}, 0},
        {"no exact one", {kXrgb2101010, kArgb2101010, kRgb565, kRgba16f}, -1},
        {"none at all", {}, -1},
        {"8-bit colour with 2-bit alpha is no exact one", {{8, 8, 8, 2, 0, 0}}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfx::ChooseExactEightBitConfig(c.configs), c.expected) << c.name;
    }
}

}  // namespace
