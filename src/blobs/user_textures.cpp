#include "blobs/user_textures.h"

#include <cstdio>
#include <new>

#include "gfx/loaders.h"
#include "gfx/unknown.h"
#include "platform/log_output.h"
#include "platform/logger.h"

namespace {

// A picture that is left out says so; false, for AddTexture to return.
bool SayNotLoaded() {
    platform::SendToDebugOutput("Failed to load texture. UserTextures::AddTexture ()");
    return false;
}

}  // namespace

UserTextures& UserTextures::Instance() {
    // Never destroyed: the textures belong to a device that the shell releases explicitly,
    // after emptying this set.
    static UserTextures* instance = new UserTextures();
    return *instance;
}

void UserTextures::RemoveAll() {
    stream_.Clear();
    ReleaseBackground();
    for (gfx::Texture*& texture : textures_) {
        gfx::SafeRelease(texture);
    }
    textures_.clear();
    textures_.shrink_to_fit();
    loaded_.clear();
    failed_.clear();
}

bool UserTextures::AddTexture(const std::string& path) {
    // A path named again shares the texture made for it (or fails as it did): a list that
    // names one picture a hundred thousand times costs one decode and one texture.
    if (const auto known = loaded_.find(path); known != loaded_.end()) {
        try {
            textures_.push_back(known->second);
            known->second->AddRef();
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (failed_.count(path) != 0) {
        return SayNotLoaded();
    }
    gfx::Texture* texture = nullptr;
    bool loaded = false;
    bool tooCostly = false;
    gfx::ImageInfo own;
    unsigned width = 0, height = 0;
    if (device_ != nullptr) {
        width = device_->GetBackBufferWidth();
        height = device_->GetBackBufferHeight();
        loaded = gfx::CreateTextureFromFileAtMost(device_, path, width, height, &own, &texture,
                                                  &tooCostly) &&
                 texture != nullptr;
        if (!loaded) {
            LogFailedPicture(path, tooCostly, own.Width, own.Height, width, height);
        }
    }
    if (loaded) {
        try {
            textures_.push_back(texture);
        } catch (const std::bad_alloc&) {
            gfx::SafeRelease(texture);
            loaded = false;
        }
    }
    try {
        if (loaded) {
            loaded_.emplace(path, texture);
        } else if (device_ != nullptr) {
            failed_.insert(path);
        }
    } catch (const std::bad_alloc&) {
        // Not remembered: a later mention of the path only loads it again.
    }
    return loaded || SayNotLoaded();
}

bool UserTextures::SetPictures(const std::vector<std::string>& paths) {
    unsigned width = 0, height = 0;
    if (device_ == nullptr ||
        !gfx::PictureBoundsFor(device_, device_->GetBackBufferWidth(),
                               device_->GetBackBufferHeight(), &width, &height)) {
        return false;
    }
    return stream_.SetPictures(paths, width, height);
}

void LogFailedPicture(const std::string& path, bool tooCostly, unsigned ownWidth,
                      unsigned ownHeight, unsigned width, unsigned height) {
    if (tooCostly) {
        // The user's picture is left out: say which, and why.
        char message[WorkSpace::Logger::kMaxLine];
        std::snprintf(message, sizeof message,
                      "UserTextures::AddTexture() - skipped a picture of %ux%u, too costly to "
                      "decode for %ux%u: %s",
                      ownWidth, ownHeight, width, height, path.c_str());
        WorkSpace::Logger::Instance().WriteError(message);
    } else {
        // Missing, unreadable or damaged (a picture cut short): left out, and named.
        const std::string message =
            "UserTextures::AddTexture() - skipped a picture that could not be read or decoded: " +
            path;
        WorkSpace::Logger::Instance().WriteError(message.c_str());
    }
}

void SayPictureNotLoaded() {
    SayNotLoaded();
}

gfx::Texture* UserTextures::GetTexture(int32_t index) const {
    if (stream_.Active()) {
        return stream_.Texture(index);
    }
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return textures_[static_cast<size_t>(index)];
}

bool DrawPictureBackground(gfx::Device* device, const gfx::Rect& clientRect,
                           const gfx::DirtyRegion* kept) {
    UserTextures& pictures = UserTextures::Instance();
    BackgroundKey key;
    if (pictures.GetStream().Active()) {
        key = pictures.GetStream().Step(device, PictureFade());
    } else {
        key.count = static_cast<uint32_t>(pictures.GetCount());
        if (key.count >= 2) {
            PictureFadeState& state = PictureFade();
            AdvancePictureFade(state, key.count);
            key.current = state.currentPicture;
            key.next = state.nextPicture;
            key.outLevel = FadeOutLevel(state.fade);
            key.inLevel = FadeInLevel(state.fade);
        }
    }
    if (key.count == 0) {
        return true;
    }
    // The levels due next, while both pictures of the pair are shown (the fade runs); near its
    // end, the next pair's first levels.
    BackgroundKey upcoming = key;
    unsigned framesUntil = 0;
    if (key.count >= 2 && key.next != key.current) {
        const float fade = PictureFade().fade;
        framesUntil = FramesUntilNewLevels(fade, &upcoming.outLevel, &upcoming.inLevel);
        if (framesUntil == 0 && (framesUntil = FramesUntilTurn(fade)) > 0) {
            upcoming.outLevel = FadeOutLevel(0.0f);
            upcoming.inLevel = FadeInLevel(0.0f);
            if (pictures.GetStream().Active()) {
                if (!pictures.GetStream().PairAfter(key.next, &upcoming.current, &upcoming.next)) {
                    framesUntil = 0;
                }
            } else {
                upcoming.current = key.current + 1 >= key.count ? 0 : key.current + 1;
                upcoming.next = key.next + 1 >= key.count ? 0 : key.next + 1;
            }
        }
    }
    bool changed = true;
    if (!pictures.GetBackground().Draw(device, clientRect, pictures, key, upcoming, framesUntil,
                                       &changed, kept)) {
        // No room for a copy: drawn directly, over black as the fade's blend needs.
        device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
        DrawPictures(device, clientRect, pictures, key);
    }
    return changed;
}

bool PictureBackgroundIsOpaque() {
    UserTextures& pictures = UserTextures::Instance();
    if (pictures.GetStream().Active()) {
        return pictures.GetStream().ShowsPicture(PictureFade());
    }
    return pictures.GetCount() > 0;
}
