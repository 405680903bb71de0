#pragma once

// The user's pictures decoded as they are needed. Only the two pictures of the cross-fade on
// screen and the one that follows them are held, each as a texture of at most the frame's size;
// the following one is decoded beside the render thread while the fade runs (a fade lasts
// about 1000 frames) and uploaded in bands over a few frames, so no frame waits for a picture.
// The pictures follow each other in list order as if every one had been loaded at the start: a
// picture that fails is skipped for good, the fade going on to the next that loads; when only
// one loads it stands still; when none does, nothing is drawn.

#include <cstdint>
#include <string>
#include <vector>

#include "blobs/picture_background.h"
#include "blobs/picture_fade.h"
#include "blobs/picture_worker.h"
#include "gfx/device.h"
#include "gfx/texture.h"

class PictureStream {
  public:
    PictureStream() = default;
    ~PictureStream() { Clear(); }
    PictureStream(const PictureStream&) = delete;
    PictureStream& operator=(const PictureStream&) = delete;

    // The list to show, decoded at no more than `maxWidth` x `maxHeight`; the first picture's
    // decoding starts at once. False when memory runs out (the stream is then empty).
    bool SetPictures(const std::vector<std::string>& paths, unsigned maxWidth, unsigned maxHeight);
    bool Active() const { return !paths_.empty(); }

    // Cancels the worker (a decode under way ends on its own thread, unwaited, its result
    // dropped), then releases the textures: before their device goes, after the render thread
    // has ended.
    void Clear();
    // Waits for the thread of a decode that Clear cancelled to end (the decode ends first):
    // once the window is gone, so the process ends with no thread of its own left.
    void FinishDecoding() { worker_.Stop(); }

    // Once per frame on the render thread: takes a finished decode, uploads a band of it, asks
    // for the next picture wanted, then advances `fade` when both of its pictures are there.
    // Returns what to draw (count 0: nothing; 1: `current` still; 2: the cross-fade).
    BackgroundKey Step(gfx::Device* device, PictureFadeState& fade);

    // Whether the next Step, from `fade`, draws a picture (the one to show is held), and so
    // covers the whole frame.
    bool ShowsPicture(const PictureFadeState& fade) const;

    // The pair the fade turns to after the pair (`current`, `next`) that Step returned: `next`
    // and the picture that follows it. False when there is none.
    bool PairAfter(uint32_t next, uint32_t* turnedCurrent, uint32_t* turnedNext) const;

    // The texture of the picture at list place `index`, or null when it is not held.
    gfx::Texture* Texture(int32_t index) const;
    // Textures held now (for tests and benchmarks).
    int HeldTextures() const;
    // A picture is being decoded or uploaded (for tests and benchmarks).
    bool Loading();

    // Bytes of a decoded picture uploaded per frame.
    static constexpr size_t kUploadBandBytes = size_t{1} << 20;

  private:
    struct Held {
        int32_t index = -1;
        gfx::Texture* texture = nullptr;  // owned
    };
    // A decoded picture on its way into a texture, band by band.
    struct Upload {
        DecodedUserPicture decoded;
        gfx::Texture* texture = nullptr;  // owned until complete
        gfx::Surface* surface = nullptr;
        unsigned rowsDone = 0;
    };

    void TakeDecoded(gfx::Device* device);
    void UploadBand(gfx::Device* device);
    // Leaves out the picture that failed (and every other place of its path), telling so.
    void Fail(const DecodedUserPicture& failed);
    // The first picture after `index` in list order (wrapping) that has not failed: `index`
    // itself when it is the only one left, -1 when every picture has failed.
    int32_t Following(int32_t index) const;
    bool IsHeld(int32_t index) const { return Texture(index) != nullptr; }
    bool Failed(int32_t index) const { return failed_[static_cast<size_t>(index)] != 0; }
    // The picture to show from `fade` (list place), -1 when none loads.
    int32_t CurrentOf(const PictureFadeState& fade) const;
    // Keeps the textures of `wanted` (-1: none) and asks for the first of them not yet there.
    void Want(const int32_t (&wanted)[3]);
    void ReleaseUpload();

    std::vector<std::string> paths_;
    std::vector<uint8_t> failed_;  // per list place: its picture could not be loaded
    unsigned maxWidth_ = 0, maxHeight_ = 0;
    PictureWorker worker_;
    int32_t requested_ = -1;  // list place being decoded
    Upload upload_;
    Held held_[3];
};
