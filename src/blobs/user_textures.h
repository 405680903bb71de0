#pragma once

// The user's pictures as textures, in list order, and the background that cross-fades
// from one to the next behind the blobs.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "blobs/picture_background.h"
#include "blobs/picture_fade.h"
#include "blobs/picture_stream.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "gfx/types.h"

class UserTextures {
  public:
    // The one set of the process, made on first use. Its textures belong to one device:
    // whoever releases that device empties the set first (RemoveAll).
    static UserTextures& Instance();

    // Stops the decoding of the listed pictures, then releases every texture and empties the
    // set.
    void RemoveAll();
    // The device on which AddTexture makes textures (not owned).
    void SetDevice(gfx::Device* device) {
        ReleaseBackground();
        loaded_.clear();  // what was made or failed on another device says nothing of this one
        failed_.clear();
        device_ = device;
    }
    gfx::Device* GetDevice() const { return device_; }

    // Makes a texture from the picture file at path on the recorded device and appends it.
    // The picture is decoded at no more than the device's back-buffer size (it is stretched
    // over the client area anyway), keeping its proportions. On failure a message goes to
    // standard error, nothing is added and the result is false. A path added before (since
    // the last RemoveAll) shares its texture, or fails again, without being decoded again.
    bool AddTexture(const std::string& path);

    // The pictures to show, decoded as they are needed (picture_stream.h) at no more than the
    // recorded device's back-buffer size, instead of a texture made for each at once. False
    // without a device or memory.
    bool SetPictures(const std::vector<std::string>& paths);
    PictureStream& GetStream() { return stream_; }

    // The textures made by AddTexture.
    int32_t GetCount() const { return static_cast<int32_t>(textures_.size()); }
    // The texture at index (no new reference), or null outside the set. With listed pictures
    // (SetPictures) the index is the picture's place in the list, and null while it is not
    // held.
    gfx::Texture* GetTexture(int32_t index) const;

    UserTextures(const UserTextures&) = delete;
    UserTextures& operator=(const UserTextures&) = delete;

    // The background as last drawn (see picture_background.h). Owned by the set, made on the
    // first draw, released with the textures and when the device changes.
    KeptBackground& GetBackground() { return background_; }
    void ReleaseBackground() { background_.Release(); }

  private:
    UserTextures() = default;
    ~UserTextures() = default;

    std::vector<gfx::Texture*> textures_;  // owned references, one per place in the list
    // The texture made for each path since the set was last emptied (no reference of its
    // own), and the paths that failed, so a path named again is not decoded again.
    std::unordered_map<std::string, gfx::Texture*> loaded_;
    std::unordered_set<std::string> failed_;
    gfx::Device* device_ = nullptr;
    KeptBackground background_;
    PictureStream stream_;
};

// What a picture that could not be loaded leaves behind: a log entry naming it and why (too
// costly to decode, with its own size and the size it was wanted at; or not read or decoded),
// and the debugger's line.
void LogFailedPicture(const std::string& path, bool tooCostly, unsigned ownWidth,
                      unsigned ownHeight, unsigned width, unsigned height);
void SayPictureNotLoaded();

// Draws the pictures over the client area: nothing without pictures, one picture still and
// opaque, two or more cross-fading in list order. With listed pictures, also takes the frame's
// step of their decoding. Blending is off when it returns. Every pixel is overwritten when
// PictureBackgroundIsOpaque said so before, so the frame need not be cleared first. Returns
// whether the background differs from the one the call before drew (true when in doubt).
// `kept` (may be null): the render target still shows what the call before drew everywhere
// outside these rectangles (the back buffer keeps the last frame), so a background that
// stayed is copied into them alone.
bool DrawPictureBackground(gfx::Device* device, const gfx::Rect& clientRect,
                           const gfx::DirtyRegion* kept = nullptr);
// True when DrawPictureBackground overwrites every pixel of the frame: there are pictures (with
// listed pictures: the one to show is there; one that arrives during a frame is shown from
// the next, so this holds for the whole frame).
bool PictureBackgroundIsOpaque();
