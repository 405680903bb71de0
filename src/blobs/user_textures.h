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
#include "gfx/device.h"
#include "gfx/texture.h"
#include "gfx/types.h"

class UserTextures {
  public:
    // The one set of the process, made on first use. Its textures belong to one device:
    // whoever releases that device empties the set first (RemoveAll).
    static UserTextures& Instance();

    // Releases every texture and empties the set.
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

    int32_t GetCount() const { return static_cast<int32_t>(textures_.size()); }
    // The texture at index (no new reference), or null outside the set.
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
};

// Draws the pictures over the client area: nothing without pictures, one picture still and
// opaque, two or more cross-fading in list order. Blending is off when it returns. Every
// pixel is overwritten, so the frame need not be cleared first. Returns whether the background
// differs from the one the call before drew (true when in doubt).
bool DrawPictureBackground(gfx::Device* device, const gfx::Rect& clientRect);
// True when DrawPictureBackground overwrites every pixel of the frame (there are pictures).
bool PictureBackgroundIsOpaque();
