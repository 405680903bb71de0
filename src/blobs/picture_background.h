#pragma once

// The picture background as last drawn, kept in a render target of the frame's size and
// copied onto each frame: drawing the pictures costs a software renderer far more than
// copying the finished background, and it changes only when the pictures or the fade's byte
// levels do (about every fourth frame of a cross-fade, never with one picture).

#include <cstdint>
#include <vector>

#include "blobs/picture_worker.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "gfx/types.h"

class UserTextures;

// What the background shows: the pictures and their byte levels.
struct BackgroundKey {
    uint32_t count = 0, current = 0, next = 0, outLevel = 0, inLevel = 0;
    bool operator==(const BackgroundKey&) const = default;
};

// Draws the pictures of `key` over the client area of the current render target, which
// shows black: one picture opaque, or the two tinted quads of the cross-fade, blended.
void DrawPictures(gfx::Device* device, const gfx::Rect& clientRect, const UserTextures& pictures,
                  const BackgroundKey& key);

// How a new cross-fade level reaches the kept background.
enum class FadeBlending {
    Automatic,  // Processor with a software renderer, Draws with a hardware one
    Draws,      // the renderer draws the two tinted, blended quads
    // The same blend worked out on the processor over copies of the two pictures as drawn
    // over the frame (made once per pair of pictures), and written into the kept target. A
    // software renderer spends about 6 ns per pixel on each textured quad; this about 1.
    Processor,
};

class KeptBackground {
  public:
    KeptBackground() = default;
    ~KeptBackground() { Release(); }
    KeptBackground(const KeptBackground&) = delete;
    KeptBackground& operator=(const KeptBackground&) = delete;

    // Puts the background of `key` on the current render target 0, drawing it anew into the
    // kept copy first when that shows something else. False, with nothing drawn, when no copy
    // can be kept (the caller then draws the pictures directly). `changed` (may be null): set
    // to whether the background differs from the one the last call put (frames that keep it
    // need to show only what was drawn over it). `kept` (may be null): the render target
    // still shows what the last call put everywhere outside these rectangles; a background
    // that stayed is then copied into them alone.
    bool Draw(gfx::Device* device, const gfx::Rect& clientRect, const UserTextures& pictures,
              const BackgroundKey& key, bool* changed = nullptr,
              const gfx::DirtyRegion* kept = nullptr);
    // The same, told that `upcoming` (other levels, or the next pair at its first level) is
    // due `framesUntil` frames from now. Blended on the processor, it is then worked out ahead
    // into a second kept target, a share of its rows each frame (blended beside the render
    // thread until the next call, which uploads them), and shown by swapping the two
    // when it is due: the frames of a fade all cost about the same, instead of every third or
    // fourth paying for a whole blend. The copy of a picture new to the pair is drawn into
    // that target when a level begins there and read back with its rows.
    bool Draw(gfx::Device* device, const gfx::Rect& clientRect, const UserTextures& pictures,
              const BackgroundKey& key, const BackgroundKey& upcoming, unsigned framesUntil,
              bool* changed = nullptr, const gfx::DirtyRegion* kept = nullptr);

    // Releases the kept target and the picture copies (before their device goes).
    void Release();
    // Keeps the memory but not what it shows: the next draw makes everything anew (the
    // start-up's warm-up draws it again with the states that later frames leave behind).
    void Invalidate();

    // For tests and benchmarks; a change drops what is kept.
    void SetFadeBlending(FadeBlending blending);
    // Times the kept target was drawn or blended whole, on the frame that showed it.
    int64_t WholeRedraws() const { return wholeRedraws_; }

  private:
    bool MakeTarget(gfx::Device* device, gfx::Surface* target);
    void Redraw(gfx::Device* device, const gfx::Rect& clientRect, const UserTextures& pictures,
                const BackgroundKey& key);
    bool BlendOnProcessor(gfx::Device* device, const gfx::Rect& clientRect,
                          const UserTextures& pictures, const BackgroundKey& key);
    // Rows `top` to `top + rows - 1` of the blend of copies `out` and `in` at the levels of
    // `key`, written into `surface`.
    bool BlendRows(gfx::Device* device, gfx::Surface* surface, int out, int in,
                   const BackgroundKey& key, unsigned top, unsigned rows);
    void PrepareAhead(gfx::Device* device, gfx::Surface* target, const gfx::Rect& clientRect,
                      const UserTextures& pictures, const BackgroundKey& upcoming,
                      unsigned framesUntil);
    // Picks a picture of `upcoming` that has no copy to be copied with the rows of the level
    // worked out ahead, and the slot it goes to.
    void StartCopy(const UserTextures& pictures, const BackgroundKey& upcoming);
    // Draws rows `top` to `top + rows - 1` of the picture being copied into the ahead target.
    bool DrawCopyRows(gfx::Device* device, gfx::Surface* target, const gfx::Rect& clientRect,
                      const UserTextures& pictures, unsigned top, unsigned rows);
    // Whether `a` and `b` show the same bytes: the same key, or blended on the processor with
    // the same look (fade_blend.h).
    bool SameBackground(const BackgroundKey& a, const BackgroundKey& b) const;
    // The copy to blend `picture` at `level` from: its own (held or being read back), or
    // `other` when it is unseen at that level; -1 when there is none.
    int CopyForBlend(uint32_t picture, uint32_t level, int other) const;
    // Clears the current render target and draws `picture` over the client area, opaque.
    void DrawOpaque(gfx::Device* device, const gfx::Rect& clientRect, const UserTextures& pictures,
                    uint32_t picture);
    int HeldCopy(uint32_t picture) const;
    // Index into copies_ of the copy of `picture`, made if need be without dropping that of
    // `partner` (the other picture of the pair); -1 when it cannot be made.
    int CopyOf(gfx::Device* device, const gfx::Rect& clientRect, const UserTextures& pictures,
               uint32_t picture, uint32_t partner);
    void ReleaseCopies();
    // Hands rows `top` to `top + rows - 1` of the level worked out ahead to the blending
    // thread; false when it cannot take them or they are more than half the rows (the caller
    // blends them itself).
    bool StartAheadBlend(int out, int in, const BackgroundKey& key, unsigned top, unsigned rows);
    // Waits for the rows handed over and writes them into the ahead target.
    void FinishAheadBlend(gfx::Device* device);
    // Waits for the rows handed over and drops them (their copies are about to change).
    void DropAheadBlend();

    gfx::Texture* texture_ = nullptr;
    gfx::Surface* surface_ = nullptr;
    unsigned width_ = 0, height_ = 0;
    bool valid_ = false;  // the target holds the pictures of key_
    BackgroundKey key_;
    FadeBlending blending_ = FadeBlending::Automatic;
    bool onProcessor_ = false;  // the choice for this target's device

    // The second target, on which the next levels of the fade are worked out ahead.
    gfx::Texture* aheadTexture_ = nullptr;
    gfx::Surface* aheadSurface_ = nullptr;
    BackgroundKey aheadKey_;
    unsigned aheadRows_ = 0;  // rows of aheadKey_ finished
    bool aheadValid_ = false;
    int64_t wholeRedraws_ = 0;

    // The two pictures of the cross-fade as drawn opaque over black, bytes R, G, B, A of the
    // target's size, and the band of finished rows on its way into the target.
    struct Copy {
        std::vector<uint8_t> pixels;
        int64_t picture = -1;  // index in the set, -1: none
    };
    Copy copies_[2];
    int filling_ = -1;             // slot being read back from the ahead target, -1: none
    int64_t fillingPicture_ = -1;  // the picture it receives
    std::vector<uint8_t> band_;

    // Rows of the level worked out ahead, blended beside the render thread between one frame's
    // draw and the next, which writes them into the ahead target: the render thread only
    // uploads. While the blend runs nothing else touches the copies or `aheadRows_`.
    struct AheadBlend {
        const uint8_t* fadingOut = nullptr;
        const uint8_t* fadingIn = nullptr;
        uint8_t* out = nullptr;
        size_t count = 0;
        uint32_t outLevel = 0, inLevel = 0;
    };
    static void RunAheadBlend(void* blend);
    AheadBlend aheadBlend_;
    std::vector<uint8_t> aheadBlendRows_;
    unsigned aheadBlendTop_ = 0, aheadBlendCount_ = 0;
    bool aheadBlendPending_ = false;
    PictureWorker blender_;  // last: its thread ends before the copies go
};
