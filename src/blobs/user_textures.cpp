#include "blobs/user_textures.h"

#include <cstdio>
#include <new>

#include "gfx/loaders.h"
#include "gfx/unknown.h"
#include "platform/logger.h"

namespace {

// A picture that is left out says so; false, for AddTexture to return.
bool SayNotLoaded() {
    std::fputs("Failed to load texture. UserTextures::AddTexture ()\n", stderr);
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
    if (device_ != nullptr) {
        gfx::ImageInfo own;
        bool tooCostly = false;
        const unsigned width = device_->GetBackBufferWidth();
        const unsigned height = device_->GetBackBufferHeight();
        loaded = gfx::CreateTextureFromFileAtMost(device_, path, width, height, &own, &texture,
                                                  &tooCostly) &&
                 texture != nullptr;
        if (tooCostly) {
            // The user's picture is left out: say which, and why.
            char message[WorkSpace::Logger::kMaxLine];
            std::snprintf(message, sizeof message,
                          "UserTextures::AddTexture() - skipped a picture of %ux%u, too costly to "
                          "decode for %ux%u: %s",
                          own.Width, own.Height, width, height, path.c_str());
            WorkSpace::Logger::Instance().WriteError(message);
        } else if (!loaded) {
            // Missing, unreadable or damaged (a picture cut short): left out, and named, once
            // for each path however often the list names it.
            const std::string message =
                "UserTextures::AddTexture() - skipped a picture that could not be read or "
                "decoded: " +
                path;
            WorkSpace::Logger::Instance().WriteError(message.c_str());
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

gfx::Texture* UserTextures::GetTexture(int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return textures_[static_cast<size_t>(index)];
}

bool DrawPictureBackground(gfx::Device* device, const gfx::Rect& clientRect) {
    UserTextures& pictures = UserTextures::Instance();
    const int32_t count = pictures.GetCount();
    if (count == 0) {
        return true;
    }
    BackgroundKey key;
    key.count = static_cast<uint32_t>(count);
    if (count >= 2) {
        PictureFadeState& state = PictureFade();
        AdvancePictureFade(state, key.count);
        key.current = state.currentPicture;
        key.next = state.nextPicture;
        key.outLevel = FadeOutLevel(state.fade);
        key.inLevel = FadeInLevel(state.fade);
    }
    bool changed = true;
    if (!pictures.GetBackground().Draw(device, clientRect, pictures, key, &changed)) {
        // No room for a copy: drawn directly, over black as the fade's blend needs.
        device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
        DrawPictures(device, clientRect, pictures, key);
    }
    return changed;
}

bool PictureBackgroundIsOpaque() {
    return UserTextures::Instance().GetCount() > 0;
}
