#pragma once

// The cross-fade's two blended quads, worked out on the processor: byte for byte what a
// renderer with 8-bit targets writes when it draws them over black.

#include <cstddef>
#include <cstdint>

// For each of `count` bytes: `fadingOut` and `fadingIn` are the same byte (any channel, alpha
// too) of the two pictures as drawn opaque over the frame; `out` receives that byte of the
// background after the quad of the picture fading out (level `outLevel`) and then the quad of
// the picture fading in (level `inLevel`), each tinted by its level and blended with source
// factor "source colour" and destination factor "one minus source alpha". Levels 0..255.
// A picture at this level or below adds nothing to any byte: its tinted colour times itself
// rounds to 0. Near either end of a fade only one of the two pictures shows.
inline constexpr uint32_t kUnseenFadeLevel = 11;

void BlendFadeBytes(const uint8_t* fadingOut, const uint8_t* fadingIn, uint8_t* out, size_t count,
                    uint32_t outLevel, uint32_t inLevel);
