#pragma once

// The part of a frame that can differ from the frame before it. Where the back buffer keeps
// the last frame (an off-screen buffer read back into the window), a frame clears, reads back
// and puts only this part: the light cover of this frame and of the last (the lighting draws
// nowhere else), the logo and the frame-rate text. Everything else is black in both frames.
// Over the picture background only what is drawn over it changes while the background
// stays: the frame then shows the same region, and the whole frame where the background
// changed (the caller knows that only once it is drawn). The whole frame goes on the first
// frame of a device, where the start-up's blanked frames begin or end, and where the picture
// background comes or goes.
//
// The region is kept at the light cover's tile size: a tile map per frame, its runs of tiles
// merged into rectangles (rows with the same run become one rectangle). The maps and the
// rectangles get their memory on the first frame of a size, so frames allocate nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "blobs/light_cover.h"
#include "gfx/types.h"

class FrameDamage {
  public:
    // What a frame draws.
    struct Content {
        int32_t width = 0, height = 0;
        // Where the lighting draws.
        const CoverRect* lit = nullptr;
        size_t litCount = 0;
        // The logo's and the frame-rate text's rectangles (empty ones add nothing).
        gfx::Rect overlays[2];
        bool measuring = false;
        // The picture background overwrites every pixel with opaque pictures.
        bool opaqueBackground = false;
    };

    // How the frame is to be cleared and presented.
    struct Plan {
        // Clear the colour over `dirty` (the whole frame when `whole`); never under an opaque
        // background.
        bool clearColor = true;
        bool whole = true;
        // The union of this frame's and the last frame's content, when not `whole`: what must
        // be presented (over an opaque background, if the background stayed as it was).
        gfx::DirtyRegion dirty;
        // Where the depth buffer must be cleared (the lighting's own depth test): this frame's
        // lit part under an opaque background, `dirty` otherwise; the whole frame when null
        // rectangles and `whole`.
        gfx::DirtyRegion depth;
        bool depthWhole = true;
    };

    // The plan of the next frame.
    const Plan& Next(const Content& content);
    // The next frame is drawn whole (a new device, or the back buffer was drawn over).
    void Reset() { valid_ = false; }
    // The plan Next gave last.
    const Plan& LastPlan() const { return plan_; }

  private:
    void Mark(std::vector<uint8_t>& tiles, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Appends the tiles set in `tiles` to `out` as rectangles; returns how many.
    uint32_t Runs(const std::vector<uint8_t>& tiles, std::vector<gfx::Rect>& out);

    bool valid_ = false;  // last_ holds the last frame's tiles
    bool lastMeasuring_ = false;
    bool lastOpaqueBackground_ = false;
    int32_t width_ = 0, height_ = 0, tilesX_ = 0, tilesY_ = 0;
    std::vector<uint8_t> current_, last_, both_;
    std::vector<gfx::Rect> rects_;
    std::vector<uint32_t> open_, nextOpen_;
    Plan plan_;
};
