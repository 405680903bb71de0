#pragma once

// The picture background's cross-fade: which two pictures are shown and how far the fade
// has come. Plain values, so the sequence can be followed without a device.

#include <cstdint>

// Progress of the picture cross-fade. One per process, kept across devices and builds.
struct PictureFadeState {
    uint32_t currentPicture = 0;  // fades out
    uint32_t nextPicture = 1;     // fades in
    float fade = 0.0f;            // 0 to 1
};

PictureFadeState& PictureFade();

// One frame of the cross-fade over `count` (2 or more) pictures: fade grows by 0.001; at 1 it
// restarts from 0 and both indices move on, wrapping to 0. An index that lies outside a set
// that has shrunk since it was advanced is set to 0.
void AdvancePictureFade(PictureFadeState& state, uint32_t count);

// Byte level (0..255) of the picture fading out and of the one fading in.
uint32_t FadeOutLevel(float fade);
uint32_t FadeInLevel(float fade);

// The frames from a fade at `fade` until its byte levels next change while the pair stays
// (1 to a few), with the new levels; 0 when the pair turns first.
unsigned FramesUntilNewLevels(float fade, uint32_t* outLevel, uint32_t* inLevel);
// The frames from a fade at `fade` until the pair turns, when that is at most a few (1 to 8);
// 0 when it is further.
unsigned FramesUntilTurn(float fade);
