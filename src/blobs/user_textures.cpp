#include "blobs/user_textures.h"

#include <cstdio>
#include <new>

#include "blobs/gfx/loaders.h"
#include "blobs/gfx/unknown.h"
#include "blobs/quads.h"

UserTextures& UserTextures::Instance() {
    // Never destroyed: the textures belong to a device that the shell releases explicitly,
    // after emptying this set.
    static UserTextures* instance = new UserTextures();
    return *instance;
}

void UserTextures::ReleaseBackground() {
    gfx::SafeRelease(background_.surface);
    gfx::SafeRelease(background_.texture);
    background_ = Background{};
}

void UserTextures::RemoveAll() {
    ReleaseBackground();
    for (gfx::Texture*& texture : textures_) {
        gfx::SafeRelease(texture);
    }
    textures_.clear();
    textures_.shrink_to_fit();
}

bool UserTextures::AddTexture(const std::string& path) {
    gfx::Texture* texture = nullptr;
    bool loaded = false;
    if (device_ != nullptr) {
        loaded =
            gfx::CreateTextureFromFileAtMost(device_, path, device_->GetBackBufferWidth(),
                                             device_->GetBackBufferHeight(), nullptr, &texture) &&
            texture != nullptr;
    }
    if (loaded) {
        try {
            textures_.push_back(texture);
            return true;
        } catch (const std::bad_alloc&) {
            gfx::SafeRelease(texture);
        }
    }
    std::fputs("Failed to load texture. UserTextures::AddTexture ()\n", stderr);
    return false;
}

gfx::Texture* UserTextures::GetTexture(int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return textures_[static_cast<size_t>(index)];
}

namespace {

// Draws the pictures over the client area of the current render target, which shows black.
void DrawPictures(gfx::Device* device, const gfx::Rect& clientRect, const UserTextures& pictures,
                  const UserTextures::Background& key) {
    const QuadRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    const QuadRect client{0.0f, 0.0f, static_cast<float>(clientRect.right),
                          static_cast<float>(clientRect.bottom)};
    if (key.count == 1) {
        device->SetTexture(0, pictures.GetTexture(0));
        DrawTintedQuad(device, whole, client, 0xFFFFFFFFu);
        return;
    }
    // Each quad adds its colour times itself and keeps the destination scaled by one minus
    // its level: texture colour x vertex colour, alpha from the vertex colour.
    device->SetRenderState(gfx::RS_ALPHABLENDENABLE, 1);
    device->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_DIFFUSE);
    device->SetRenderState(gfx::RS_SRCBLEND, gfx::BLEND_SRCCOLOR);
    device->SetRenderState(gfx::RS_DESTBLEND, gfx::BLEND_INVSRCALPHA);

    const uint32_t out = key.outLevel;
    device->SetTexture(0, pictures.GetTexture(static_cast<int32_t>(key.current)));
    DrawTintedQuad(device, whole, client, gfx::ColorArgb(out, out, out, out));

    const uint32_t in = key.inLevel;
    device->SetTexture(0, pictures.GetTexture(static_cast<int32_t>(key.next)));
    DrawTintedQuad(device, whole, client, gfx::ColorArgb(in, in, in, in));

    device->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_TEXTURE);
    device->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
}

bool SameBackground(const UserTextures::Background& a, const UserTextures::Background& b) {
    return a.count == b.count && a.current == b.current && a.next == b.next &&
           a.outLevel == b.outLevel && a.inLevel == b.inLevel;
}

// A render target of `target`'s size for the background; false when none can be made.
bool MakeBackground(gfx::Device* device, gfx::Surface* target, UserTextures::Background* cache) {
    gfx::SurfaceDesc desc;
    if (cache->surface != nullptr) {
        gfx::SurfaceDesc held;
        if (target->GetDesc(&desc) && cache->surface->GetDesc(&held) && held.width == desc.width &&
            held.height == desc.height) {
            return true;
        }
        gfx::SafeRelease(cache->surface);
        gfx::SafeRelease(cache->texture);
        cache->valid = false;
    }
    if (!target->GetDesc(&desc) ||
        !device->CreateTexture(desc.width, desc.height, 1, gfx::USAGE_RENDERTARGET,
                               gfx::FMT_A8R8G8B8, gfx::POOL_DEFAULT, &cache->texture, nullptr)) {
        return false;
    }
    if (!cache->texture->GetSurfaceLevel(0, &cache->surface)) {
        gfx::SafeRelease(cache->texture);
        return false;
    }
    return true;
}

}  // namespace

void DrawPictureBackground(gfx::Device* device, const gfx::Rect& clientRect) {
    UserTextures& pictures = UserTextures::Instance();
    const int32_t count = pictures.GetCount();
    if (count == 0) {
        return;
    }
    UserTextures::Background key;
    key.count = static_cast<uint32_t>(count);
    if (count >= 2) {
        PictureFadeState& state = PictureFade();
        AdvancePictureFade(state, key.count);
        key.current = state.currentPicture;
        key.next = state.nextPicture;
        key.outLevel = FadeOutLevel(state.fade);
        key.inLevel = FadeInLevel(state.fade);
    }

    gfx::Surface* target = nullptr;
    UserTextures::Background& cache = pictures.GetBackground();
    if (!device->GetRenderTarget(0, &target)) {
        return;
    }
    if (!MakeBackground(device, target, &cache)) {
        DrawPictures(device, clientRect, pictures, key);  // no room for a copy: draw directly
        gfx::SafeRelease(target);
        return;
    }
    if (!cache.valid || !SameBackground(cache, key)) {
        // Drawn over black, as on the frame just cleared.
        device->SetRenderTarget(0, cache.surface);
        device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
        DrawPictures(device, clientRect, pictures, key);
        device->SetRenderTarget(0, target);
        gfx::Surface* surface = cache.surface;
        gfx::Texture* texture = cache.texture;
        cache = key;
        cache.surface = surface;
        cache.texture = texture;
        cache.valid = true;
    }
    device->StretchRect(cache.surface, nullptr, target, nullptr, gfx::TEXF_NONE);
    gfx::SafeRelease(target);
}
