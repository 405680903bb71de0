/*
 * Decodes pictures and DDS cube maps, copies surfaces, and puts the results into GL textures. The
 * picture loaders differ mainly in the decode callable they give LoadPicture, which decodes within
 * bounds, scales if a size was asked for, and passes the pixels to MakeTexture. Each upload reads
 * glGetError beforehand to discard a stale error and afterwards to learn whether it failed. New
 * textures and fonts go out through pointers that are nulled first and set only on success, so a
 * failed call hands the caller no object to release.
 */
#include "gfx/loaders.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw2d/picture_decoder.h"
#include "gfx/dds.h"
#include "gfx/device.h"
#include "gfx/gl_internal.h"
#include "platform/utf8.h"

namespace gfx {

using namespace device_internal;

namespace {

// ---------------------------------------------------------------------------------------------
// Pictures

// Scales RGBA pixels to `width` x `height`, each output pixel interpolated linearly between the
// four source pixels around its centre.
draw2d::DecodedPicture ScaleBilinear(const draw2d::DecodedPicture& from, unsigned width,
                                     unsigned height) {
    draw2d::DecodedPicture to;
    to.width = width;
    to.height = height;
    // The picture's own size passes through unscaled, because LoadPicture reports it in `info`
    // after the scaled copy has replaced the decoded one.
    to.pictureWidth = from.pictureWidth;
    to.pictureHeight = from.pictureHeight;
    // Widened before multiplying: 32768 x 32768 x 4 would wrap to 0 in 32-bit arithmetic.
    to.pixels.resize(static_cast<size_t>(width) * height * 4);
    const auto sample = [](unsigned at, unsigned size, unsigned fromSize, unsigned& i0,
                           unsigned& i1, float& t) {
        // Maps pixel centres, not corners. Shrinking 4 to 2, output 0 lands at 0.5 * 4 / 2 - 0.5 =
        // 0.5, halfway between source pixels 0 and 1. Enlarging 2 to 4, output 0 would land at
        // -0.25, so it is held at 0 to keep the conversion to unsigned valid.
        const float f = std::max(0.0f, (at + 0.5f) * fromSize / size - 0.5f);
        i0 = std::min(static_cast<unsigned>(f), fromSize - 1);
        // At the far edge both indices name the last pixel, so the weight no longer matters:
        // enlarging 2 to 4, output 3 lands at 1.25 and reads pixel 1 twice.
        i1 = std::min(i0 + 1, fromSize - 1);
        t = f - static_cast<float>(i0);
    };
    for (unsigned y = 0; y < height; ++y) {
        unsigned y0, y1;
        float ty;
        sample(y, height, from.height, y0, y1, ty);
        for (unsigned x = 0; x < width; ++x) {
            unsigned x0, x1;
            float tx;
            sample(x, width, from.width, x0, x1, tx);
            const auto at = [&](unsigned px, unsigned py, int c) {
                return static_cast<float>(
                    from.pixels[(static_cast<size_t>(py) * from.width + px) * 4 + c]);
            };
            for (int c = 0; c < 4; ++c) {
                const float top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * tx;
                const float bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * tx;
                // Adding 0.5 makes the truncating cast round to nearest. The blend stays between
                // its four source bytes, so no clamp to 0..255 is needed.
                to.pixels[(static_cast<size_t>(y) * width + x) * 4 + c] =
                    static_cast<uint8_t>(top + (bottom - top) * ty + 0.5f);
            }
        }
    }
    return to;
}

// Creates a one-level texture of the picture's decoded size and fills it. `*texture` is written
// only after the upload has succeeded.
bool MakeTexture(Device* device, const draw2d::DecodedPicture& picture, Texture** texture) {
    Texture* made = nullptr;
    if (!device->CreateTexture(picture.width, picture.height, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT,
                               &made, nullptr)) {
        return false;
    }
    const GLsizei width = static_cast<GLsizei>(picture.width);
    const GLsizei height = static_cast<GLsizei>(picture.height);
    Device::State* s = GlAccess::StateOf(device);
    glGetError();
    BindTextureForUpdate(s, GL_TEXTURE_2D, GlAccess::Name(made));
    // Zero means rows follow each other without gaps, as in `pixels`. A row length left over from
    // another upload would shear the image.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL_RGBA describes the byte order of the decoded pixels, not that of the texture format; GL
    // converts between them.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    picture.pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        // `made` has not been handed out yet, so its reference must be dropped here.
        made->Release();
        return false;
    }
    *texture = made;
    return true;
}

bool IsDefaultSize(unsigned value) {
    return value == 0 || value == DEFAULT || value == DEFAULT_NONPOW2;
}

// The loaders' shared path: decode within the limits, scale to a requested size, upload.
template <typename DecodeFn>
bool LoadPicture(Device* device, unsigned width, unsigned height, unsigned maxWidth,
                 unsigned maxHeight, Format format, ImageInfo* info, Texture** texture,
                 DecodeFn decode) {
    if (texture == nullptr) {
        return false;
    }
    *texture = nullptr;
    // The requested format is only checked, not applied: FMT_X8R8G8B8 is accepted, yet the texture
    // is created as FMT_A8R8G8B8 like the others.
    if (device == nullptr || !Bind(device) ||
        (format != FMT_UNKNOWN && format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8)) {
        return false;
    }
    Caps caps;
    device->GetDeviceCaps(&caps);
    // The tighter of the caller's bound and the device's wins. Loaders without a bound of their
    // own pass UINT32_MAX, which leaves the device's limit.
    const unsigned boundWidth = std::min(maxWidth, caps.MaxTextureWidth);
    const unsigned boundHeight = std::min(maxHeight, caps.MaxTextureHeight);
    draw2d::DecodedPicture picture;
    if (boundWidth == 0 || boundHeight == 0) {
        return false;
    }
    if (!decode(boundWidth, boundHeight, picture)) {
        // A non-zero width shows that the decoder got far enough to learn the size. Otherwise
        // `info` keeps whatever the caller had in it.
        if (info && picture.pictureWidth != 0) {
            // Refused for its cost: the picture's own size still tells which it was.
            *info = ImageInfo{};
            info->Width = picture.pictureWidth;
            info->Height = picture.pictureHeight;
        }
        return false;
    }
    if (!IsDefaultSize(width) || !IsDefaultSize(height)) {
        // A side left at its default keeps the decoded size, so proportions can change: a 400 x
        // 300 picture asked for at width 200 and height 0 becomes 200 x 300.
        const unsigned w = IsDefaultSize(width) ? picture.width : width;
        const unsigned h = IsDefaultSize(height) ? picture.height : height;
        // The decode bounds do not cover a requested size, which may enlarge the picture, so it is
        // checked against the device separately.
        if (w > caps.MaxTextureWidth || h > caps.MaxTextureHeight) {
            return false;
        }
        picture = ScaleBilinear(picture, w, h);
    }
    if (!MakeTexture(device, picture, texture)) {
        return false;
    }
    if (info) {
        *info = ImageInfo{};
        // These may differ from the texture's size: a picture of 8000 x 4000 decoded at 4096 x
        // 2048 still reports 8000 x 4000.
        info->Width = picture.pictureWidth;
        info->Height = picture.pictureHeight;
        info->format = FMT_A8R8G8B8;
    }
    return true;
}

}  // namespace

bool CreateTextureFromFileEx(Device* device, const std::string& path, unsigned width,
                             unsigned height, unsigned, Dword, Format format, Pool, Dword, Dword,
                             Color, ImageInfo* info, Texture** texture) {
    return LoadPicture(device, width, height, UINT32_MAX, UINT32_MAX, format, info, texture,
                       [&](unsigned w, unsigned h, draw2d::DecodedPicture& picture) {
                           return draw2d::DecodePictureFile(path, w, h, picture);
                       });
}

bool CreateTextureFromFileInMemoryEx(Device* device, const void* data, size_t length,
                                     unsigned width, unsigned height, unsigned, Dword,
                                     Format format, Pool, Dword, Dword, Color, ImageInfo* info,
                                     Texture** texture) {
    // Returns before LoadPicture, which would otherwise null the output, so that has to be done
    // here too.
    if (data == nullptr || length == 0) {
        if (texture)
            *texture = nullptr;
        return false;
    }
    return LoadPicture(device, width, height, UINT32_MAX, UINT32_MAX, format, info, texture,
                       [&](unsigned w, unsigned h, draw2d::DecodedPicture& picture) {
                           return draw2d::DecodePicture(data, length, w, h, picture);
                       });
}

bool CreateTextureFromFileAtMost(Device* device, const std::string& path, unsigned maxWidth,
                                 unsigned maxHeight, ImageInfo* info, Texture** texture,
                                 bool* tooCostly) {
    // Stays false if LoadPicture gives up before decoding, so `tooCostly` is set for a refusal
    // over cost and not for, say, a null device.
    bool refused = false;
    const bool loaded =
        LoadPicture(device, 0, 0, maxWidth, maxHeight, FMT_UNKNOWN, info, texture,
                    [&](unsigned w, unsigned h, draw2d::DecodedPicture& picture) {
                        // `w` and `h` are already limited to the device's largest texture, so the
                        // cost budget follows the size really decoded, not the one asked for.
                        return DecodePictureFileAtMost(path, w, h, &picture, &refused);
                    });
    if (tooCostly) {
        *tooCostly = refused;
    }
    return loaded;
}

bool PictureBoundsFor(Device* device, unsigned maxWidth, unsigned maxHeight, unsigned* width,
                      unsigned* height) {
    if (device == nullptr) {
        return false;
    }
    // Same limits as in LoadPicture, so decoding in two steps works within the same bounds as
    // CreateTextureFromFileAtMost.
    Caps caps;
    device->GetDeviceCaps(&caps);
    *width = std::min(maxWidth, caps.MaxTextureWidth);
    *height = std::min(maxHeight, caps.MaxTextureHeight);
    // A zero bound gives false, but both outputs have been written by then; with a null device
    // they are left alone.
    return *width != 0 && *height != 0;
}

bool DecodePictureFileAtMost(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                             draw2d::DecodedPicture* picture, bool* tooCostly) {
    bool refused = false;
    // The budget is derived from the same bounds, so a smaller target size also changes how much
    // decoding work is accepted.
    const bool decoded = draw2d::DecodePictureFileWithinCost(
        path, maxWidth, maxHeight, draw2d::DecodeBudget(maxWidth, maxHeight), *picture, refused);
    if (tooCostly) {
        *tooCostly = refused;
    }
    return decoded;
}

// ---------------------------------------------------------------------------------------------
// Cube maps

bool CreateCubeTextureFromFileInMemory(Device* device, const void* data, size_t length,
                                       CubeTexture** texture) {
    if (texture == nullptr) {
        return false;
    }
    *texture = nullptr;
    dds::CubeImage image;
    if (device == nullptr || !dds::ParseCube(data, length, &image)) {
        return false;
    }
    CubeTexture* made = nullptr;
    if (!device->CreateCubeTexture(image.edge, image.levels, 0, image.format, POOL_DEFAULT, &made,
                                   nullptr)) {
        return false;
    }
    const GlFormat* gl = FindGlFormat(image.format);
    Device::State* s = GlAccess::StateOf(device);
    glGetError();
    BindTextureForUpdate(s, GL_TEXTURE_CUBE_MAP, GlAccess::Name(made));
    // Opaque RGBA data is uploaded as it stands, and the swizzle makes shaders read alpha as 1
    // whatever the fourth byte holds. It acts on the bound texture, so it must follow the bind.
    if (image.rgbaOrder && image.opaque) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // GL numbers the six face targets consecutively from positive X, so the face index can simply
    // be added.
    for (unsigned face = 0; face < 6; ++face) {
        for (unsigned level = 0; level < image.levels; ++level) {
            // Each level halves the edge and stops at 1: an edge of 4 gives 4, 2, 1.
            const GLsizei size = static_cast<GLsizei>(std::max(1u, image.edge >> level));
            glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level), 0, 0,
                            size, size, gl->uploadFormat, gl->uploadType, image.Level(face, level));
        }
    }
    if (glGetError() != GL_NO_ERROR) {
        made->Release();
        return false;
    }
    *texture = made;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Surface copy

bool ReadSurfacePixels(Device* device, Surface* surface, std::vector<float>* rgba);

// Converts by way of RGBA floats in memory: the source is read back whole, resized if needed, and
// GL converts to the destination's format on upload.
bool LoadSurfaceFromSurface(Surface* destination, const void*, const Rect* destRect,
                            Surface* source, const void*, const Rect* sourceRect, Dword, Color) {
    if (destination == nullptr || source == nullptr || destRect != nullptr ||
        sourceRect != nullptr) {
        return false;
    }
    Device* device = destination->GetDeviceNoRef();
    BaseTexture* container = destination->GetContainerNoRef();
    // The container decides the bind target below, and both surfaces must belong to the one device
    // whose state is used.
    if (device == nullptr || container == nullptr || source->GetDeviceNoRef() != device) {
        return false;
    }
    std::vector<float> texels;
    if (!ReadSurfacePixels(device, source, &texels)) {
        return false;
    }
    SurfaceDesc from, to;
    source->GetDesc(&from);
    destination->GetDesc(&to);
    if (from.width != to.width || from.height != to.height) {
        std::vector<float> scaled(static_cast<size_t>(to.width) * to.height * 4);
        for (unsigned y = 0; y < to.height; ++y) {
            // Rounds down, so the result stays below `from.height`: going from 5 rows to 2 takes
            // rows 0 and 2. The 64-bit product cannot overflow.
            const unsigned sy =
                static_cast<unsigned>(static_cast<uint64_t>(y) * from.height / to.height);
            for (unsigned x = 0; x < to.width; ++x) {
                const unsigned sx =
                    static_cast<unsigned>(static_cast<uint64_t>(x) * from.width / to.width);
                std::copy_n(&texels[(static_cast<size_t>(sy) * from.width + sx) * 4], 4,
                            &scaled[(static_cast<size_t>(y) * to.width + x) * 4]);
            }
        }
        texels.swap(scaled);
    }
    const Attachment a = GlAccess::AttachmentOf(destination);
    Device::State* s = GlAccess::StateOf(device);
    // A cube map is bound as a whole, while the upload names a single image through `a.target`.
    const GLenum bindTarget =
        container->GetType() == RTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGetError();
    BindTextureForUpdate(s, bindTarget, a.texture);
    glTexSubImage2D(a.target, a.level, 0, 0, static_cast<GLsizei>(to.width),
                    static_cast<GLsizei>(to.height), GL_RGBA, GL_FLOAT, texels.data());
    return glGetError() == GL_NO_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Font

Font::Font(Device* device, std::string face, int height, unsigned weight, bool italic)
    : device_(device), face_(std::move(face)), height_(height), weight_(weight), italic_(italic) {
    // Keeps the device alive as long as the font; the destructor gives the reference back. The
    // pointer is not checked here because CreateFontW, the friend that constructs fonts, has done
    // so.
    device_->AddRef();
}

Font::~Font() {
    device_->Release();
}

bool CreateFontW(Device* device, int height, unsigned, unsigned weight, unsigned, bool italic,
                 Dword, Dword, Dword, Dword, const char* faceName, Font** font) {
    if (font == nullptr) {
        return false;
    }
    *font = nullptr;
    // Only a height of 0 is refused; a negative one is stored as given.
    if (device == nullptr || faceName == nullptr || height == 0 ||
        !platform::IsUtf8Text(faceName)) {
        return false;
    }
    *font = new Font(device, faceName, height, weight, italic);
    return true;
}

}  // namespace gfx
