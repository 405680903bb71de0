/*
 * Keeps one fade position for the whole process, stepped once per frame; the byte levels are
 * worked out from it on demand.
 */
#include "blobs/picture_fade.h"

PictureFadeState& PictureFade() {
    static PictureFadeState state;
    return state;
}

void AdvancePictureFade(PictureFadeState& state, uint32_t count) {
    state.fade += 0.001f;
    if (state.fade >= 1.0f) {
        state.fade = 0.0f;
        if (++state.currentPicture >= count) {
            state.currentPicture = 0;
        }
        if (++state.nextPicture >= count) {
            state.nextPicture = 0;
        }
    }
    if (state.currentPicture >= count) {
        state.currentPicture = 0;
    }
    if (state.nextPicture >= count) {
        state.nextPicture = 0;
    }
}

// Truncates like FadeInLevel, so the two need not add up to 255: fade 0.5 gives 127 for both.
uint32_t FadeOutLevel(float fade) {
    return static_cast<uint32_t>((1.0f - fade) * 255.0f);
}

uint32_t FadeInLevel(float fade) {
    return static_cast<uint32_t>(fade * 255.0f);
}
