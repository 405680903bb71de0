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

void UserTextures::RemoveAll() {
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

void DrawPictureBackground(gfx::Device* device, const gfx::Rect& clientRect) {
    UserTextures& pictures = UserTextures::Instance();
    const int32_t count = pictures.GetCount();
    if (count == 0) {
        return;
    }
    const QuadRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    const QuadRect client{0.0f, 0.0f, static_cast<float>(clientRect.right),
                          static_cast<float>(clientRect.bottom)};
    if (count == 1) {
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

    PictureFadeState& state = PictureFade();
    AdvancePictureFade(state, static_cast<uint32_t>(count));

    const uint32_t out = FadeOutLevel(state.fade);
    device->SetTexture(0, pictures.GetTexture(static_cast<int32_t>(state.currentPicture)));
    DrawTintedQuad(device, whole, client, gfx::ColorArgb(out, out, out, out));

    const uint32_t in = FadeInLevel(state.fade);
    device->SetTexture(0, pictures.GetTexture(static_cast<int32_t>(state.nextPicture)));
    DrawTintedQuad(device, whole, client, gfx::ColorArgb(in, in, in, in));

    device->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_TEXTURE);
    device->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
}
