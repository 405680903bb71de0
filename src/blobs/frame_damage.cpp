/*
 * Turns the rectangles a frame draws into the areas to clear and present, by way of byte maps with
 * one entry per tile. Next marks the lit rectangles and overlays in the current map, ORs it with
 * the map kept from the call before, and has Runs turn tiles back into rectangles. The maps then
 * swap, so each call depends on the one before it. The returned plan points into storage that the
 * next call overwrites.
 */
#include "blobs/frame_damage.h"

#include <algorithm>

namespace {

constexpr int32_t kTile = kCoverTile;

int32_t TilesOver(int32_t pixels) {
    return (pixels + kTile - 1) / kTile;
}

}  // namespace

// Clipping comes first, so the tile indices stay inside the map. The rectangle then grows outwards
// to whole tiles: pixels kTile - 1 to kTile + 1 mark tiles 0 and 1.
void FrameDamage::Mark(std::vector<uint8_t>& tiles, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1) const {
    const gfx::Rect r = gfx::ClipRect(gfx::Rect{x0, y0, x1, y1}, width_, height_);
    if (r.right <= r.left || r.bottom <= r.top) {
        return;
    }
    const int32_t tx1 = TilesOver(r.right), ty1 = TilesOver(r.bottom);
    for (int32_t ty = r.top / kTile; ty < ty1; ++ty) {
        uint8_t* row = &tiles[static_cast<size_t>(ty) * tilesX_];
        std::fill(row + r.left / kTile, row + tx1, uint8_t{1});
    }
}

uint32_t FrameDamage::Runs(const std::vector<uint8_t>& tiles, std::vector<gfx::Rect>& out) {
    const size_t first = out.size();
    // Holds indices into `out`, in order of left edge, of the rectangles that end at the row
    // above.
    open_.clear();
    for (int32_t ty = 0; ty < tilesY_; ++ty) {
        const uint8_t* row = &tiles[static_cast<size_t>(ty) * tilesX_];
        const int32_t top = ty * kTile, bottom = std::min(top + kTile, height_);
        nextOpen_.clear();
        size_t k = 0;  // the rectangles reaching this row, in order of their left edges
        for (int32_t tx = 0; tx < tilesX_;) {
            if (row[tx] == 0) {
                ++tx;
                continue;
            }
            const int32_t begin = tx;
            while (tx < tilesX_ && row[tx] != 0) {
                ++tx;
            }
            const int32_t left = begin * kTile, right = std::min(tx * kTile, width_);
            // Rectangles passed over here never reach nextOpen_, so they stay closed at the row
            // above.
            while (k < open_.size() && out[open_[k]].left < left) {
                ++k;
            }
            // Both edges must match: tiles 2-4 under tiles 2-4 extend the rectangle, while tiles
            // 2-5 start a new one.
            if (k < open_.size() && out[open_[k]].left == left && out[open_[k]].right == right) {
                out[open_[k]].bottom = bottom;  // the same run as the row above
                nextOpen_.push_back(open_[k++]);
            } else {
                nextOpen_.push_back(static_cast<uint32_t>(out.size()));
                out.push_back(gfx::Rect{left, top, right, bottom});
            }
        }
        open_.swap(nextOpen_);
    }
    return static_cast<uint32_t>(out.size() - first);
}

const FrameDamage::Plan& FrameDamage::Next(const Content& c) {
    if (c.width != width_ || c.height != height_) {
        width_ = std::max(c.width, 0);
        height_ = std::max(c.height, 0);
        tilesX_ = TilesOver(width_);
        tilesY_ = TilesOver(height_);
        const size_t tiles = static_cast<size_t>(tilesX_) * tilesY_;
        current_.assign(tiles, 0);
        last_.assign(tiles, 0);
        both_.assign(tiles, 0);
        // At most every other tile of a row starts a run, for each of two maps.
        rects_.reserve(2 * static_cast<size_t>(tilesX_ / 2 + 1) * tilesY_);
        open_.reserve(static_cast<size_t>(tilesX_ / 2 + 1));
        nextOpen_.reserve(open_.capacity());
        // The zeroed last_ would otherwise pass for an empty previous frame.
        valid_ = false;
    }

    std::fill(current_.begin(), current_.end(), uint8_t{0});
    for (size_t i = 0; i < c.litCount; ++i) {
        const CoverRect& r = c.lit[i];
        Mark(current_, r.x0, r.y0, r.x1, r.y1);
    }
    rects_.clear();
    plan_ = Plan{};
    plan_.clearColor = !c.opaqueBackground;
    if (c.opaqueBackground) {
        // Only the lighting needs a cleared depth buffer, and only where it draws.
        plan_.depthWhole = false;
        plan_.depth.count = Runs(current_, rects_);
        // This pointer survives the second Runs call below only because the reserve covers both
        // maps, so rects_ never reallocates.
        plan_.depth.rects = rects_.data();
    }
    // Marked after the depth rectangles are taken, so overlays count as dirty without widening the
    // depth clear.
    for (const gfx::Rect& r : c.overlays) {
        Mark(current_, r.left, r.top, r.right, r.bottom);
    }

    // Blanked frames over pictures are cleared whole: the pictures lie under every pixel.
    plan_.whole = !valid_ || c.measuring != lastMeasuring_ ||
                  c.opaqueBackground != lastOpaqueBackground_ ||
                  (c.opaqueBackground && c.measuring);
    if (!plan_.whole) {
        for (size_t i = 0; i < both_.size(); ++i) {
            // A tile lit last time but dark now stays dirty, so its old content gets replaced.
            both_[i] = current_[i] | last_[i];
        }
        const size_t first = rects_.size();
        plan_.dirty.count = Runs(both_, rects_);
        plan_.dirty.rects = rects_.data() + first;
        if (!c.opaqueBackground) {
            plan_.depthWhole = false;
            plan_.depth = plan_.dirty;
        }
    }
    // Done for whole frames too, since the next call needs this frame's tiles.
    current_.swap(last_);
    valid_ = true;
    lastMeasuring_ = c.measuring;
    lastOpaqueBackground_ = c.opaqueBackground;
    return plan_;
}
