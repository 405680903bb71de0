/*
 * Steps the cross-fade between two pictures and turns its position into byte levels. The two
 * look-ahead functions repeat the same float addition on their own copy of the fade, so they meet
 * a level change or a turn on the same frame as the real steps, as long as both add the same
 * 0.001f.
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
        // With 3 pictures the pair (1, 2) turns to (2, 0).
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

uint32_t FadeOutLevel(float fade) {
    // The cast cuts the fraction off, so the two levels need not add up to 255: at fade 0.5 both
    // are 127.
    return static_cast<uint32_t>((1.0f - fade) * 255.0f);
}

uint32_t FadeInLevel(float fade) {
    return static_cast<uint32_t>(fade * 255.0f);
}

unsigned FramesUntilNewLevels(float fade, uint32_t* outLevel, uint32_t* inLevel) {
    const uint32_t out = FadeOutLevel(fade), in = FadeInLevel(fade);
    // The levels move by about a quarter of a step per frame: a change comes within 5 frames.
    for (unsigned frames = 1; frames <= 8; ++frames) {
        fade += 0.001f;  // as AdvancePictureFade steps it
        if (fade >= 1.0f) {
            return 0;
        }
        if (FadeOutLevel(fade) != out || FadeInLevel(fade) != in) {
            *outLevel = FadeOutLevel(fade);
            *inLevel = FadeInLevel(fade);
            return frames;
        }
    }
    return 0;
}

unsigned FramesUntilTurn(float fade) {
    for (unsigned frames = 1; frames <= 8; ++frames) {
        fade += 0.001f;  // as AdvancePictureFade steps it
        if (fade >= 1.0f) {
            return frames;
        }
    }
    return 0;
}
