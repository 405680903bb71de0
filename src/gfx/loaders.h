#pragma once

// Making textures from picture files, cube textures from DDS images, copying surfaces with
// format conversion, and the font object.

#include <cstddef>
#include <cstdint>
#include <string>

#include "draw2d/picture_decoder.h"
#include "gfx/texture.h"
#include "gfx/types.h"
#include "gfx/unknown.h"

namespace gfx {

class Device;

// Decodes a picture (PNG, JPEG, BMP, GIF, TIFF: draw2d's decoder) into an 8-bit
// RGBA texture (FMT_A8R8G8B8) of one level. `width`/`height` 0 or DEFAULT: the picture's own
// size; a picture larger than the device's largest texture is scaled down to fit, keeping its
// proportions. `info` (may be null) receives the picture's own size. `mipLevels`, `usage`,
// `format`, `filter`, `mipFilter` and `colorKey` are accepted as the loaders of the callers
// pass them: one level, no usage, the picture's format, default filters, no colour key.
// A file is read only when it is a regular file (opened without blocking); a picture that is
// cut short, that its decoder reports incomplete, or that is too large to decode
// (draw2d::DecodeSizeAcceptable) is refused. A requested size other than the picture's is
// reached by bilinear scaling.
bool CreateTextureFromFileEx(Device* device, const std::string& path, unsigned width,
                             unsigned height, unsigned mipLevels, Dword usage, Format format,
                             Pool pool, Dword filter, Dword mipFilter, Color colorKey,
                             ImageInfo* info, Texture** texture);
bool CreateTextureFromFileInMemoryEx(Device* device, const void* data, size_t length,
                                     unsigned width, unsigned height, unsigned mipLevels,
                                     Dword usage, Format format, Pool pool, Dword filter,
                                     Dword mipFilter, Color colorKey, ImageInfo* info,
                                     Texture** texture);

// As above, but decodes at no more than `maxWidth` x `maxHeight`, keeping the proportions
// (large JPEGs are decoded at a reduced scale directly, so a big photo costs little time and
// memory). `info` still receives the picture's own size. A picture whose decoding would cost
// more than that size deserves (draw2d::DecodeCost over draw2d::DecodeBudget of the size) is
// refused before it is decoded; then `tooCostly` (may be null) is set and `info` has its own
// size.
bool CreateTextureFromFileAtMost(Device* device, const std::string& path, unsigned maxWidth,
                                 unsigned maxHeight, ImageInfo* info, Texture** texture,
                                 bool* tooCostly = nullptr);

// The same in two steps, so that the decoding can run on a thread of its own (it makes no
// graphics call) and the texture is made where the device is used. PictureBoundsFor gives the
// size a picture is decoded within for `device` when shown at no more than `maxWidth` x
// `maxHeight` (false without a device); DecodePictureFileAtMost decodes within it, refusing a
// picture too costly to decode as CreateTextureFromFileAtMost does.
bool PictureBoundsFor(Device* device, unsigned maxWidth, unsigned maxHeight, unsigned* width,
                      unsigned* height);
bool DecodePictureFileAtMost(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                             draw2d::DecodedPicture* picture, bool* tooCostly);

// Makes a cube texture from a DDS cube-map image in memory (all six faces; 8-bit BGRA/BGRX/
// RGBA, A16B16G16R16F or A32B32G32R32F texels; with or without mip levels). False on a
// malformed or truncated image.
bool CreateCubeTextureFromFileInMemory(Device* device, const void* data, size_t length,
                                       CubeTexture** texture);

// Copies `source` into `destination`, converting the texel format (and scaling by nearest
// texel when the sizes differ). Rects must be null (whole surfaces); palettes are not used.
bool LoadSurfaceFromSurface(Surface* destination, const void* destPalette, const Rect* destRect,
                            Surface* source, const void* sourcePalette, const Rect* sourceRect,
                            Dword filter, Color colorKey);

// A font description (face, pixel height, weight, italic). Nothing in this layer draws text
// with it; it exists as the device's font object.
class Font : public Unknown {
  public:
    const std::string& GetFaceName() const { return face_; }
    int GetHeight() const { return height_; }
    unsigned GetWeight() const { return weight_; }
    bool IsItalic() const { return italic_; }

  private:
    friend bool CreateFontW(Device*, int, unsigned, unsigned, unsigned, bool, Dword, Dword, Dword,
                            Dword, const char*, Font**);
    Font(Device* device, std::string face, int height, unsigned weight, bool italic);
    ~Font() override;

    Device* device_;  // holds a reference
    std::string face_;
    int height_;
    unsigned weight_;
    bool italic_;
};

// `faceName` is UTF-8. False for a null device or face name, or a height of 0.
bool CreateFontW(Device* device, int height, unsigned width, unsigned weight, unsigned mipLevels,
                 bool italic, Dword charSet, Dword outputPrecision, Dword quality,
                 Dword pitchAndFamily, const char* faceName, Font** font);

}  // namespace gfx
