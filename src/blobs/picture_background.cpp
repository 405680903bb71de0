#include "blobs/picture_background.h"

#include <algorithm>
#include <new>
#include <utility>

#include "blobs/fade_blend.h"
#include "blobs/quads.h"
#include "blobs/user_textures.h"
#include "gfx/presentation_path.h"
#include "gfx/unknown.h"

namespace {

// Rows of the finished background go into the target in bands of about this many bytes: a
// band stays in the processor's cache between being worked out and being copied.
constexpr size_t kBandBytes = 256 * 1024;

// The right and bottom edges serve as width and height; left and top are not read, so the
// rectangle must start at 0, 0.
QuadRect ClientQuad(const gfx::Rect& clientRect) {
    return QuadRect{0.0f, 0.0f, static_cast<float>(clientRect.right),
                    static_cast<float>(clientRect.bottom)};
}

}  // namespace

void DrawPictures(gfx::Device* device, const gfx::Rect& clientRect, const UserTextures& pictures,
                  const BackgroundKey& key) {
    const QuadRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    const QuadRect client = ClientQuad(clientRect);
    if (key.count == 1) {
        device->SetTexture(0, pictures.GetTexture(static_cast<int32_t>(key.current)));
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

bool KeptBackground::Draw(gfx::Device* device, const gfx::Rect& clientRect,
                          const UserTextures& pictures, const BackgroundKey& key, bool* changed,
                          const gfx::DirtyRegion* kept) {
    return Draw(device, clientRect, pictures, key, key, 0, changed, kept);
}

bool KeptBackground::Draw(gfx::Device* device, const gfx::Rect& clientRect,
                          const UserTextures& pictures, const BackgroundKey& key,
                          const BackgroundKey& upcoming, unsigned framesUntil, bool* changed,
                          const gfx::DirtyRegion* kept) {
    if (changed != nullptr) {
        *changed = true;
    }
    gfx::Surface* target = nullptr;
    if (!device->GetRenderTarget(0, &target)) {
        return false;
    }
    if (!MakeTarget(device, target)) {
        gfx::SafeRelease(target);
        return false;
    }
    FinishAheadBlend(device);
    const bool stays = valid_ && SameBackground(key_, key);
    if (changed != nullptr) {
        *changed = !stays;
    }
    if (!stays) {
        if (valid_ && aheadValid_ && SameBackground(aheadKey_, key) && aheadRows_ >= height_) {
            // Worked out ahead: shown by swapping the targets. The other one keeps the
            // background shown until now, which may be the look due next (a pair's last level
            // and the next pair's second).
            std::swap(texture_, aheadTexture_);
            std::swap(surface_, aheadSurface_);
            aheadKey_ = key_;
        } else {
            device->SetRenderTarget(0, surface_);
            Redraw(device, clientRect, pictures, key);
            ++wholeRedraws_;
            device->SetRenderTarget(0, target);
        }
        key_ = key;
        valid_ = true;
    }
    if (stays && kept != nullptr) {
        // Outside `kept` the target shows this background already: a 4K frame copies its
        // light cover instead of 33 MB.
        for (uint32_t i = 0; i < kept->count; ++i) {
            const gfx::Rect r = gfx::ClipRect(kept->rects[i], static_cast<int32_t>(width_),
                                              static_cast<int32_t>(height_));
            if (r.right > r.left && r.bottom > r.top) {
                device->StretchRect(surface_, &r, target, &r, gfx::TEXF_NONE);
            }
        }
    } else {
        device->StretchRect(surface_, nullptr, target, nullptr, gfx::TEXF_NONE);
    }
    if (onProcessor_ && framesUntil > 0 && key.count >= 2 && upcoming.count == key.count &&
        !(upcoming == key)) {
        PrepareAhead(device, target, clientRect, pictures, upcoming, framesUntil);
    }
    gfx::SafeRelease(target);
    return true;
}

bool KeptBackground::SameBackground(const BackgroundKey& a, const BackgroundKey& b) const {
    if (a == b) {
        return true;
    }
    // Only our own arithmetic is known to give the same bytes for the same look; a renderer
    // may blend in other steps.
    if (!onProcessor_ || a.count < 2 || b.count < 2) {
        return false;
    }
    return LookOfFade(a.current, a.outLevel, a.next, a.inLevel) ==
           LookOfFade(b.current, b.outLevel, b.next, b.inLevel);
}

int KeptBackground::CopyForBlend(uint32_t picture, uint32_t level, int other) const {
    const int held = HeldCopy(picture);
    if (held >= 0 || (filling_ >= 0 && fillingPicture_ == static_cast<int64_t>(picture))) {
        return held >= 0 ? held : filling_;
    }
    // An unseen picture adds nothing: any copy's bytes do.
    return level <= kUnseenFadeLevel ? other : -1;
}

void KeptBackground::PrepareAhead(gfx::Device* device, gfx::Surface* target,
                                  const gfx::Rect& clientRect, const UserTextures& pictures,
                                  const BackgroundKey& upcoming, unsigned framesUntil) {
    if (aheadSurface_ == nullptr) {
        if (!device->CreateTexture(width_, height_, 1, gfx::USAGE_RENDERTARGET, gfx::FMT_A8R8G8B8,
                                   gfx::POOL_DEFAULT, &aheadTexture_, nullptr) ||
            !aheadTexture_->GetSurfaceLevel(0, &aheadSurface_)) {
            gfx::SafeRelease(aheadTexture_);
            return;  // no room: each new level is blended when it is due
        }
    }
    if (aheadValid_ && aheadRows_ >= height_ && SameBackground(aheadKey_, upcoming)) {
        aheadKey_ = upcoming;  // the ahead target shows it already
        return;
    }
    if (!aheadValid_ || !(aheadKey_ == upcoming)) {
        aheadKey_ = upcoming;
        aheadRows_ = 0;
        aheadValid_ = true;
        StartCopy(pictures, upcoming);
    }
    // The copies this level is blended from; a picture still being copied comes in with the
    // rows, each band read before it is blended over.
    const int first =
        HeldCopy(upcoming.current) >= 0 ? HeldCopy(upcoming.current) : HeldCopy(upcoming.next);
    const int anyCopy = first >= 0 ? first : filling_;
    const int out = CopyForBlend(upcoming.current, upcoming.outLevel, anyCopy);
    const int in = CopyForBlend(upcoming.next, upcoming.inLevel, anyCopy);
    if (out < 0 || in < 0) {
        aheadValid_ = false;  // blended whole when it is due, its copies made then
        return;
    }
    // An even share of what is left over the frames until it is due.
    const unsigned left = height_ - aheadRows_;
    const unsigned rows = (left + framesUntil - 1) / framesUntil;
    if (rows == 0) {
        return;
    }
    if (filling_ >= 0) {
        const size_t pitch = static_cast<size_t>(width_) * 4;
        if (!DrawCopyRows(device, target, clientRect, pictures, aheadRows_, rows) ||
            !device->ReadSurfaceRows(aheadSurface_, aheadRows_, rows,
                                     copies_[filling_].pixels.data() + aheadRows_ * pitch,
                                     static_cast<unsigned>(pitch))) {
            filling_ = -1;
            aheadValid_ = false;
            return;
        }
    }
    if (!StartAheadBlend(out, in, upcoming, aheadRows_, rows) &&
        !BlendRows(device, aheadSurface_, out, in, upcoming, aheadRows_, rows)) {
        filling_ = -1;
        aheadValid_ = false;
        return;
    }
    aheadRows_ += rows;
    if (filling_ >= 0 && aheadRows_ >= height_) {
        copies_[filling_].picture = fillingPicture_;
        filling_ = -1;
    }
}

void KeptBackground::StartCopy(const UserTextures& pictures, const BackgroundKey& upcoming) {
    filling_ = -1;  // a copy begun for other levels is left unfinished
    const uint32_t pair[2] = {upcoming.current, upcoming.next};
    for (int i = 0; i < 2; ++i) {
        if (HeldCopy(pair[i]) >= 0 ||
            pictures.GetTexture(static_cast<int32_t>(pair[i])) == nullptr) {
            continue;
        }
        // Into the slot of a picture that has left the pair.
        const int slot = HeldCopy(pair[1 - i]) == 0 ? 1 : 0;
        Copy& copy = copies_[slot];
        copy.picture = -1;
        try {
            copy.pixels.resize(static_cast<size_t>(width_) * height_ * 4);
        } catch (const std::bad_alloc&) {
            return;
        }
        // Drawn into the target the level is worked out on and read back a band at a time,
        // just ahead of the rows that overwrite it: no frame draws or reads the whole copy.
        filling_ = slot;
        fillingPicture_ = pair[i];
        return;
    }
}

bool KeptBackground::StartAheadBlend(int out, int in, const BackgroundKey& key, unsigned top,
                                     unsigned rows) {
    if (rows > (height_ + 1) / 2) {
        // A level due at once: blended here rather than holding a whole frame's rows more.
        return false;
    }
    const size_t pitch = static_cast<size_t>(width_) * 4;
    const size_t count = static_cast<size_t>(rows) * pitch;
    try {
        aheadBlendRows_.resize(std::max(aheadBlendRows_.size(), count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    aheadBlend_ = AheadBlend{copies_[out].pixels.data() + top * pitch,
                             copies_[in].pixels.data() + top * pitch,
                             aheadBlendRows_.data(),
                             count,
                             key.outLevel,
                             key.inLevel};
    if (!blender_.RequestWork(&KeptBackground::RunAheadBlend, &aheadBlend_)) {
        return false;
    }
    aheadBlendTop_ = top;
    aheadBlendCount_ = rows;
    aheadBlendPending_ = true;
    return true;
}

void KeptBackground::RunAheadBlend(void* blend) {
    const AheadBlend& b = *static_cast<const AheadBlend*>(blend);
    // In bands, each staying in the processor's cache from the copies' bytes to the result.
    for (size_t done = 0; done < b.count; done += kBandBytes) {
        const size_t n = std::min(kBandBytes, b.count - done);
        BlendFadeBytes(b.fadingOut + done, b.fadingIn + done, b.out + done, n, b.outLevel,
                       b.inLevel);
    }
}

void KeptBackground::FinishAheadBlend(gfx::Device* device) {
    if (!aheadBlendPending_) {
        return;
    }
    blender_.WaitForWork();
    aheadBlendPending_ = false;
    if (aheadValid_ && aheadSurface_ != nullptr &&
        !device->WriteSurfaceRows(aheadSurface_, aheadBlendTop_, aheadBlendCount_,
                                  aheadBlendRows_.data(), width_ * 4)) {
        filling_ = -1;
        aheadValid_ = false;
    }
}

void KeptBackground::DropAheadBlend() {
    if (aheadBlendPending_) {
        blender_.WaitForWork();
        aheadBlendPending_ = false;
        aheadValid_ = false;
    }
}

void KeptBackground::Release() {
    DropAheadBlend();
    gfx::SafeRelease(surface_);
    gfx::SafeRelease(texture_);
    gfx::SafeRelease(aheadSurface_);
    gfx::SafeRelease(aheadTexture_);
    aheadValid_ = false;
    width_ = height_ = 0;
    valid_ = false;
    ReleaseCopies();
}

void KeptBackground::Invalidate() {
    DropAheadBlend();
    valid_ = false;
    aheadValid_ = false;
    filling_ = -1;
    for (Copy& copy : copies_) {
        copy.picture = -1;
    }
}

// Releasing makes the next MakeTarget choose the blending way again, since onProcessor_ is decided
// only when the surface is created.
void KeptBackground::SetFadeBlending(FadeBlending blending) {
    blending_ = blending;
    Release();
}

bool KeptBackground::MakeTarget(gfx::Device* device, gfx::Surface* target) {
    gfx::SurfaceDesc desc;
    if (!target->GetDesc(&desc)) {
        return false;
    }
    if (surface_ != nullptr && desc.width == width_ && desc.height == height_) {
        return true;
    }
    Release();
    if (!device->CreateTexture(desc.width, desc.height, 1, gfx::USAGE_RENDERTARGET,
                               gfx::FMT_A8R8G8B8, gfx::POOL_DEFAULT, &texture_, nullptr)) {
        return false;
    }
    if (!texture_->GetSurfaceLevel(0, &surface_)) {
        gfx::SafeRelease(texture_);
        return false;
    }
    width_ = desc.width;
    height_ = desc.height;
    onProcessor_ = blending_ == FadeBlending::Processor ||
                   (blending_ == FadeBlending::Automatic &&
                    gfx::IsSoftwareRenderer(device->GetPresentationInfo().renderer));
    return true;
}

// Draws `key` into the kept target, which is the current render target 0.
void KeptBackground::Redraw(gfx::Device* device, const gfx::Rect& clientRect,
                            const UserTextures& pictures, const BackgroundKey& key) {
    filling_ = -1;  // its slot may be taken for a copy drawn here
    if (key.count >= 2 && onProcessor_) {
        if (BlendOnProcessor(device, clientRect, pictures, key)) {
            return;
        }
        // No room for the copies, or they cannot be read or written: draw from now on.
        onProcessor_ = false;
        ReleaseCopies();
    }
    // Drawn over black, as on the frame just cleared.
    device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
    DrawPictures(device, clientRect, pictures, key);
}

bool KeptBackground::BlendOnProcessor(gfx::Device* device, const gfx::Rect& clientRect,
                                      const UserTextures& pictures, const BackgroundKey& key) {
    const int out = CopyOf(device, clientRect, pictures, key.current, key.next);
    if (out < 0) {
        return false;
    }
    const int in = CopyOf(device, clientRect, pictures, key.next, key.current);
    if (in < 0) {
        return false;
    }
    return BlendRows(device, surface_, out, in, key, 0, height_);
}

bool KeptBackground::BlendRows(gfx::Device* device, gfx::Surface* surface, int out, int in,
                               const BackgroundKey& key, unsigned top, unsigned rows) {
    const size_t pitch = static_cast<size_t>(width_) * 4;
    const size_t bandRows = std::max<size_t>(1, kBandBytes / pitch);
    try {
        band_.resize(bandRows * pitch);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t end = std::min<size_t>(height_, size_t{top} + rows);
    for (size_t row = top; row < end; row += bandRows) {
        const size_t count = std::min<size_t>(bandRows, end - row);
        BlendFadeBytes(copies_[out].pixels.data() + row * pitch,
                       copies_[in].pixels.data() + row * pitch, band_.data(), count * pitch,
                       key.outLevel, key.inLevel);
        if (!device->WriteSurfaceRows(surface, static_cast<unsigned>(row),
                                      static_cast<unsigned>(count), band_.data(),
                                      static_cast<unsigned>(pitch))) {
            return false;
        }
    }
    return true;
}

int KeptBackground::HeldCopy(uint32_t picture) const {
    for (int i = 0; i < 2; ++i) {
        if (copies_[i].picture == static_cast<int64_t>(picture)) {
            return i;
        }
    }
    return -1;
}

int KeptBackground::CopyOf(gfx::Device* device, const gfx::Rect& clientRect,
                           const UserTextures& pictures, uint32_t picture, uint32_t partner) {
    const int found = HeldCopy(picture);
    if (found >= 0) {
        return found;
    }
    // The slot that the other picture of the pair does not need.
    const int slot = HeldCopy(partner) == 0 ? 1 : 0;
    Copy& copy = copies_[slot];
    copy.picture = -1;
    try {
        copy.pixels.resize(static_cast<size_t>(width_) * height_ * 4);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    DrawOpaque(device, clientRect, pictures, picture);
    if (!device->ReadSurfaceBytes(surface_, copy.pixels.data(), width_ * 4)) {
        return -1;
    }
    copy.picture = picture;
    return slot;
}

bool KeptBackground::DrawCopyRows(gfx::Device* device, gfx::Surface* target,
                                  const gfx::Rect& clientRect, const UserTextures& pictures,
                                  unsigned top, unsigned rows) {
    if (pictures.GetTexture(static_cast<int32_t>(fillingPicture_)) == nullptr) {
        return false;  // gone from the set meanwhile
    }
    const gfx::Rect band{0, static_cast<int32_t>(top), static_cast<int32_t>(width_),
                         static_cast<int32_t>(top + rows)};
    device->SetRenderTarget(0, aheadSurface_);
    device->SetScissorRect(&band);
    device->SetRenderState(gfx::RS_SCISSORTESTENABLE, 1);
    DrawOpaque(device, clientRect, pictures, static_cast<uint32_t>(fillingPicture_));
    device->SetRenderState(gfx::RS_SCISSORTESTENABLE, 0);
    device->SetRenderTarget(0, target);
    return true;
}

void KeptBackground::DrawOpaque(gfx::Device* device, const gfx::Rect& clientRect,
                                const UserTextures& pictures, uint32_t picture) {
    // The picture opaque over black, alpha 255 where it lies: each byte is then what the
    // tinted quads scale, alpha included. Where it covers the whole target, nothing is black.
    if (clientRect.right < static_cast<int32_t>(width_) ||
        clientRect.bottom < static_cast<int32_t>(height_)) {
        device->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
    }
    device->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_DIFFUSE);
    device->SetTexture(0, pictures.GetTexture(static_cast<int32_t>(picture)));
    DrawTintedQuad(device, QuadRect{0.0f, 0.0f, 1.0f, 1.0f}, ClientQuad(clientRect), 0xFFFFFFFFu);
    device->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_TEXTURE);
}

void KeptBackground::ReleaseCopies() {
    DropAheadBlend();
    std::vector<uint8_t>().swap(aheadBlendRows_);
    filling_ = -1;
    for (Copy& copy : copies_) {
        std::vector<uint8_t>().swap(copy.pixels);
        copy.picture = -1;
    }
    std::vector<uint8_t>().swap(band_);
}
