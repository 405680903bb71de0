#pragma once

// Textures, cube textures and surfaces.
//
// Rows: row 0 of a texture is the top of the picture: a locked texture's first row, the
// top row of a picture file, and texture coordinate v = 0 all meet there. A render target is
// written through its level-0 surface with pixel row y = 0 at the top and read as a texture
// the same way up, so v = 0 samples what was drawn at y = 0.
//
// Single-channel float formats read in a shader as (r, 1, 1, 1).

#include <vector>

#include "gfx/types.h"
#include "gfx/unknown.h"

namespace gfx {

class Device;
class Surface;

class BaseTexture : public Unknown {
  public:
    ResourceType GetType() const { return type_; }
    Format GetFormat() const { return format_; }
    unsigned GetLevelCount() const { return levels_; }
    Dword GetUsage() const { return usage_; }
    // The device this texture belongs to (no new reference).
    Device* GetDeviceNoRef() const { return device_; }

  protected:
    BaseTexture(Device* device, ResourceType type, Format format, unsigned levels, Dword usage);
    ~BaseTexture() override;

  private:
    friend class Device;
    friend struct GlAccess;
    Device* device_;  // holds a reference
    ResourceType type_;
    Format format_;
    unsigned levels_;
    Dword usage_;
    unsigned glName_ = 0;
};

class Texture : public BaseTexture {
  public:
    // Width and height of level `level`; false when there is no such level.
    bool GetLevelDesc(unsigned level, SurfaceDesc* desc) const;

    // New reference to the surface of level `level`.
    bool GetSurfaceLevel(unsigned level, Surface** surface);

    // Maps level `level` for the CPU. Only textures made with USAGE_DYNAMIC can be locked.
    // `rect` must be null (the whole level). The pitch reported is the distance between rows,
    // which may be more than width x bytes per texel. With LOCK_DISCARD the old content is not
    // read back; with LOCK_READONLY nothing is written back at UnlockRect.
    bool LockRect(unsigned level, LockedRect* locked, const Rect* rect, Dword flags);
    bool UnlockRect(unsigned level);

  private:
    friend class Device;
    friend struct GlAccess;
    Texture(Device* device, unsigned width, unsigned height, unsigned levels, Dword usage,
            Format format);
    ~Texture() override;

    unsigned width_, height_;
    std::vector<Surface*> surfaces_;      // made on first request, one per level
    std::vector<unsigned char> staging_;  // CPU copy while locked (kept for the next lock)
    int lockedLevel_ = -1;
    Dword lockFlags_ = 0;
    int lockPitch_ = 0;
};

class CubeTexture : public BaseTexture {
  public:
    unsigned GetEdgeLength() const { return edge_; }
    // New reference to the surface of `face` at level `level`.
    bool GetCubeMapSurface(CubeFace face, unsigned level, Surface** surface);

  private:
    friend class Device;
    friend struct GlAccess;
    CubeTexture(Device* device, unsigned edge, unsigned levels, Format format);
    ~CubeTexture() override;

    unsigned edge_;
    std::vector<Surface*> surfaces_;  // made on first request, face-major
};

// A two-dimensional image: a texture level, a cube face level, the back buffer or a depth
// buffer. A surface of a texture keeps its texture alive.
class Surface : public Unknown {
  public:
    bool GetDesc(SurfaceDesc* desc) const;
    // The texture this surface belongs to (no new reference), or null.
    BaseTexture* GetContainerNoRef() const { return container_; }
    Device* GetDeviceNoRef() const { return device_; }

    enum class Kind { TextureLevel, BackBuffer, DepthBuffer };  // internal

  private:
    friend class Device;
    friend class Texture;
    friend class CubeTexture;
    friend struct GlAccess;
    // `owner` (the texture, or the device for its own back and depth buffers) counts this
    // surface's references and deletes it; without an owner the surface counts its own and
    // keeps the device alive.
    Surface(Device* device, Kind kind, BaseTexture* container, unsigned level, unsigned face,
            unsigned width, unsigned height, Format format, Dword usage, Unknown* owner);
    ~Surface() override;

    Device* device_;
    bool ownsSelf_;
    Kind kind_;
    BaseTexture* container_;  // the texture it belongs to, or null
    unsigned level_, face_;
    unsigned width_, height_;
    Format format_;
    Dword usage_;
    unsigned renderbuffer_ = 0;  // depth buffers made on their own
};

}  // namespace gfx
