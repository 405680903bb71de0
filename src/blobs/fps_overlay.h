#pragma once

// The frame rate drawn in the top left corner of the animation, as XScreenSaver's hacks show
// it with --fps: "FPS: 59.9", renewed once a second. The text is put together from a small
// texture of its characters, made once, so a frame allocates nothing.

#include "gfx/device.h"
#include "gfx/texture.h"
#include "gfx/types.h"
#include "gfx/unknown.h"

// Frames per second over whole intervals of at least one second.
class FpsCounter {
  public:
    // Counts a frame begun at `seconds` (any steady clock). True when an interval has just
    // ended, so Rate() has a new value.
    bool Count(double seconds);
    // Frames per second of the last whole interval; negative before the first one ends.
    double Rate() const { return rate_; }

  private:
    double intervalStart_ = 0.0;
    long frames_ = -1;  // -1: no frame counted yet
    double rate_ = -1.0;
};

class FpsOverlay {
  public:
    FpsOverlay() = default;
    FpsOverlay(const FpsOverlay&) = delete;
    FpsOverlay& operator=(const FpsOverlay&) = delete;
    ~FpsOverlay() { Release(); }

    // Draws the characters into a texture of `device`. False when that fails; the overlay is
    // then simply not drawn.
    bool Init(gfx::Device* device);
    void Release();
    bool IsReady() const { return glyphs_ != nullptr; }

    // Counts a frame begun at `seconds` and draws the current text; alpha blending is left off.
    void Draw(gfx::Device* device, double seconds);

    // The text shown now.
    const char* Text() const { return text_; }
    // Where the text is drawn, at its longest.
    static gfx::Rect Bounds();

  private:
    FpsCounter counter_;
    gfx::Texture* glyphs_ = nullptr;
    char text_[24] = "FPS: --";
};
