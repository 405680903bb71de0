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

// What the blend of picture `outPicture` at `outLevel` and `inPicture` at `inLevel` shows,
// pictures that add nothing left out (-1: none): two blends with the same look give the same
// bytes. A picture fading in alone (the other unseen) looks as it does fading out with nothing
// fading in at level 0, its colour times itself either way: the last level of a pair and the
// second of the next are the same picture.
struct FadeLook {
    int64_t outPicture = -1, inPicture = -1;
    uint32_t outLevel = 0, inLevel = 0;
    bool operator==(const FadeLook&) const = default;
};
FadeLook LookOfFade(int64_t outPicture, uint32_t outLevel, int64_t inPicture, uint32_t inLevel);

void BlendFadeBytes(const uint8_t* fadingOut, const uint8_t* fadingIn, uint8_t* out, size_t count,
                    uint32_t outLevel, uint32_t inLevel);
