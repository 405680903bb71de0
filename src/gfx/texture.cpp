/*
 * Manages textures and the surfaces that stand for their levels and faces. A surface is made on
 * first request, cached in its texture and counted through it, so a reference to either keeps
 * both. Locking works on a CPU copy: LockRect sizes the staging buffer and fills it unless the old
 * content is discarded, the caller edits it, and UnlockRect uploads it unless the lock was
 * read-only. GL work runs only after Bind succeeds for the owning device.
 */
#include "gfx/texture.h"

#include <algorithm>

#include "gfx/device.h"
#include "gfx/gl_internal.h"

namespace gfx {

using namespace device_internal;

namespace {
// Locked rows start at multiples of this many bytes, as a device's memory layout might; a
// caller that writes rows by width instead of pitch shows up in tests.
constexpr unsigned kPitchAlignment = 64;

}  // namespace

BaseTexture::BaseTexture(Device* device, ResourceType type, Format format, unsigned levels,
                         Dword usage)
    : device_(device), type_(type), format_(format), levels_(levels), usage_(usage) {
    device_->AddRef();
}

BaseTexture::~BaseTexture() {
    const bool current = Bind(device_);
    ForgetTexture(device_, this, current);
    if (current) {
        if (glName_) {
            glDeleteTextures(1, &glName_);
        }
    }
    // Released last, since this may be the final reference to the device, which Bind and
    // ForgetTexture above still need.
    device_->Release();
}

Texture::Texture(Device* device, unsigned width, unsigned height, unsigned levels, Dword usage,
                 Format format)
    : BaseTexture(device, RTYPE_TEXTURE, format, levels, usage),
      width_(width),
      height_(height),
      surfaces_(levels, nullptr) {}

// Runs before ~BaseTexture, so the surfaces go while the texture's GL name and device reference
// still exist. Levels never requested are null, which delete ignores.
Texture::~Texture() {
    for (Surface* surface : surfaces_) {
        delete surface;
    }
}

bool Texture::GetLevelDesc(unsigned level, SurfaceDesc* desc) const {
    if (desc == nullptr || level >= GetLevelCount()) {
        return false;
    }
    *desc = SurfaceDesc{};
    desc->format = GetFormat();
    desc->type = RTYPE_SURFACE;
    desc->usage = GetUsage();
    // Halves per level but stops at 1: a 16 x 4 texture at level 3 is 2 x 1, not 2 x 0.
    desc->width = std::max(1u, width_ >> level);
    desc->height = std::max(1u, height_ >> level);
    return true;
}

bool Texture::GetSurfaceLevel(unsigned level, Surface** surface) {
    if (surface == nullptr) {
        return false;
    }
    *surface = nullptr;
    if (level >= GetLevelCount()) {
        return false;
    }
    if (surfaces_[level] == nullptr) {
        SurfaceDesc desc;
        GetLevelDesc(level, &desc);
        // Passing the texture as owner makes the surface share its count. The cached pointer holds
        // no reference of its own, so it does not keep the texture alive in a cycle.
        surfaces_[level] = new Surface(GetDeviceNoRef(), Surface::Kind::TextureLevel, this, level,
                                       0, desc.width, desc.height, GetFormat(), GetUsage(), this);
    }
    surfaces_[level]->AddRef();
    *surface = surfaces_[level];
    return true;
}

bool Texture::LockRect(unsigned level, LockedRect* locked, const Rect* rect, Dword flags) {
    if (locked == nullptr) {
        return false;
    }
    *locked = LockedRect{};
    const GlFormat* gl = FindGlFormat(GetFormat());
    // One staging buffer serves all levels, so a texture takes one lock at a time, whichever the
    // level.
    if ((GetUsage() & USAGE_DYNAMIC) == 0 || rect != nullptr || level >= GetLevelCount() ||
        lockedLevel_ >= 0 || gl == nullptr || !Bind(GetDeviceNoRef())) {
        return false;
    }
    const unsigned w = std::max(1u, width_ >> level), h = std::max(1u, height_ >> level);
    // Rounds the row up to the alignment: 100 texels of 4 bytes are 400 bytes, giving a pitch of
    // 448.
    const unsigned pitch =
        (w * gl->bytesPerTexel + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment;
    staging_.resize(static_cast<size_t>(pitch) * h);
    if ((flags & LOCK_DISCARD) == 0) {
        // The caller may read or keep parts: start from what the texture holds.
        Device::State* s = GlAccess::StateOf(GetDeviceNoRef());
        BindTextureForUpdate(s, GL_TEXTURE_2D, GlAccess::Name(this));
        // GL counts row length in texels, so 448 bytes at 4 per texel become 112. It goes back to
        // 0 afterwards because this is context state that later read-backs would inherit.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / gl->bytesPerTexel));
        glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), gl->uploadFormat, gl->uploadType,
                      staging_.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    lockedLevel_ = static_cast<int>(level);
    lockFlags_ = flags;
    lockPitch_ = static_cast<int>(pitch);
    locked->pitch = lockPitch_;
    locked->bits = staging_.data();
    return true;
}

bool Texture::UnlockRect(unsigned level) {
    if (lockedLevel_ < 0 || static_cast<unsigned>(lockedLevel_) != level) {
        return false;
    }
    // Cleared before the upload, so the texture can be locked again even when Bind fails; the
    // edited copy is then not uploaded.
    lockedLevel_ = -1;
    if (lockFlags_ & LOCK_READONLY) {
        return true;
    }
    const GlFormat* gl = FindGlFormat(GetFormat());
    if (!Bind(GetDeviceNoRef())) {
        return false;
    }
    Device::State* s = GlAccess::StateOf(GetDeviceNoRef());
    BindTextureForUpdate(s, GL_TEXTURE_2D, GlAccess::Name(this));
    const unsigned w = std::max(1u, width_ >> level), h = std::max(1u, height_ >> level);
    // The upload must step through rows by the same pitch that LockRect handed out, or the picture
    // would shear.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, lockPitch_ / static_cast<GLint>(gl->bytesPerTexel));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w),
                    static_cast<GLsizei>(h), gl->uploadFormat, gl->uploadType, staging_.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR;
}

CubeTexture::CubeTexture(Device* device, unsigned edge, unsigned levels, Format format)
    : BaseTexture(device, RTYPE_CUBETEXTURE, format, levels, 0),
      edge_(edge),
      surfaces_(static_cast<size_t>(levels) * 6, nullptr) {}

CubeTexture::~CubeTexture() {
    for (Surface* surface : surfaces_) {
        delete surface;
    }
}

bool CubeTexture::GetCubeMapSurface(CubeFace face, unsigned level, Surface** surface) {
    if (surface == nullptr) {
        return false;
    }
    *surface = nullptr;
    if (face > CUBEMAP_FACE_NEGATIVE_Z || level >= GetLevelCount()) {
        return false;
    }
    // Face-major index: with 3 levels, face 2 at level 1 is slot 7. The reference lets the new
    // surface be stored straight into the vector.
    Surface*& slot = surfaces_[face * GetLevelCount() + level];
    if (slot == nullptr) {
        const unsigned size = std::max(1u, edge_ >> level);
        slot = new Surface(GetDeviceNoRef(), Surface::Kind::TextureLevel, this, level, face, size,
                           size, GetFormat(), GetUsage(), this);
    }
    slot->AddRef();
    *surface = slot;
    return true;
}

Surface::Surface(Device* device, Kind kind, BaseTexture* container, unsigned level, unsigned face,
                 unsigned width, unsigned height, Format format, Dword usage, Unknown* owner)
    : device_(device),
      ownsSelf_(owner == nullptr),
      kind_(kind),
      container_(container),
      level_(level),
      face_(face),
      width_(width),
      height_(height),
      format_(format),
      usage_(usage) {
    // An owned surface takes no device reference: a texture already holds one, and a device owning
    // its own buffers would otherwise keep itself alive.
    if (owner) {
        ShareReferencesWith(owner);
    } else {
        device_->AddRef();
    }
}

Surface::~Surface() {
    const bool current = Bind(device_);
    ForgetSurface(device_, this, current);
    if (current) {
        if (ownsSelf_ && renderbuffer_) {
            glDeleteRenderbuffers(1, &renderbuffer_);
        }
    }
    if (ownsSelf_) {
        device_->Release();
    }
}

bool Surface::GetDesc(SurfaceDesc* desc) const {
    if (desc == nullptr) {
        return false;
    }
    *desc = SurfaceDesc{};
    desc->format = format_;
    desc->type = RTYPE_SURFACE;
    desc->usage = usage_;
    desc->width = width_;
    desc->height = height_;
    return true;
}

}  // namespace gfx
