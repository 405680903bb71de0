#include "gfx/loaders.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pango.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/dds.h"
#include "gfx/device.h"
#include "gfx/gl_internal.h"
#include "platform/regular_file.h"

namespace gfx {

using namespace device_internal;

namespace {

// ---------------------------------------------------------------------------------------------
// Picture decoding

struct SizeLimit {
    unsigned maxWidth, maxHeight;
    unsigned ownWidth = 0, ownHeight = 0;
};

bool FormatIs(GdkPixbufLoader* loader, const char* wanted) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
    const bool is = name && std::string(name) == wanted;
    g_free(name);
    return is;
}

// Told the picture's size before decoding: records it and asks for a smaller decode when it
// exceeds the limit (JPEG then decodes at a reduced scale directly). A picture whose decode
// would take more memory than any picture deserves is refused here, before the decoder asks
// for that memory: a zero size makes the loader fail.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* limit = static_cast<SizeLimit*>(data);
    limit->ownWidth = static_cast<unsigned>(std::max(width, 0));
    limit->ownHeight = static_cast<unsigned>(std::max(height, 0));
    if (width <= 0 || height <= 0) {
        return;
    }
    const double scale = std::min({1.0, static_cast<double>(limit->maxWidth) / width,
                                   static_cast<double>(limit->maxHeight) / height});
    const unsigned wantWidth = std::max(1, static_cast<int>(width * scale));
    const unsigned wantHeight = std::max(1, static_cast<int>(height * scale));
    if (!DecodeSizeAcceptable(FormatIs(loader, "jpeg"), static_cast<unsigned>(width),
                              static_cast<unsigned>(height), wantWidth, wantHeight)) {
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    if (scale < 1.0) {
        gdk_pixbuf_loader_set_size(loader, static_cast<int>(wantWidth),
                                   static_cast<int>(wantHeight));
    }
}

// Watches the byte stream for the chunk that ends a PNG. gdk-pixbuf's incremental PNG reader
// accepts a file cut short and hands out a picture whose missing rows are blank; a PNG
// without its end chunk is a damaged file, so the decode fails instead.
class PngEndWatch {
  public:
    void Feed(const guchar* data, size_t length) {
        for (size_t i = 0; i < length && !seen_; ++i) {
            pos_ = (pos_ + 1) % kSize;
            ring_[pos_] = data[i];
            ++count_;
            if (data[i] == kEnd[kSize - 1] && count_ >= kSize) {
                seen_ = true;
                for (size_t k = 0; k < kSize && seen_; ++k) {
                    seen_ = ring_[(pos_ + 1 + k) % kSize] == kEnd[k];
                }
            }
        }
    }
    bool Seen() const { return seen_; }

  private:
    static constexpr size_t kSize = 12;
    static constexpr guchar kEnd[kSize] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    guchar ring_[kSize] = {};
    size_t pos_ = 0;
    size_t count_ = 0;
    bool seen_ = false;
};

// Follows a JPEG's marker structure to its end-of-image marker. gdk-pixbuf's JPEG reader
// hands out a picture cut short with its missing rows grey; without the end marker the file is
// damaged and the decode fails instead. Segments are skipped by their lengths (so the end
// marker of an embedded thumbnail does not count), and entropy-coded data is scanned for the
// next marker; bytes after the end marker do not matter.
class JpegEndWatch {
  public:
    void Feed(const guchar* data, size_t length) {
        for (size_t i = 0; i < length && state_ != State::Ended; ++i) {
            Step(data[i]);
        }
    }
    bool Seen() const { return state_ == State::Ended; }

  private:
    enum class State { Prefix, Code, LengthHigh, LengthLow, Skip, Entropy, EntropyPrefix, Ended };

    void Step(guchar byte) {
        switch (state_) {
            case State::Prefix:  // bytes between segments other than 0xFF are passed over
                if (byte == 0xFF) {
                    state_ = State::Code;
                }
                break;
            case State::Code:
                Marker(byte);
                break;
            case State::LengthHigh:
                left_ = static_cast<size_t>(byte) << 8;
                state_ = State::LengthLow;
                break;
            case State::LengthLow:
                left_ |= byte;
                left_ = left_ >= 2 ? left_ - 2 : 0;
                state_ = left_ > 0 ? State::Skip : AfterSegment();
                break;
            case State::Skip:
                if (--left_ == 0) {
                    state_ = AfterSegment();
                }
                break;
            case State::Entropy:
                if (byte == 0xFF) {
                    state_ = State::EntropyPrefix;
                }
                break;
            case State::EntropyPrefix:
                if (byte == 0x00 || (byte >= 0xD0 && byte <= 0xD7)) {
                    state_ = State::Entropy;  // a stuffed 0xFF or a restart marker
                } else if (byte != 0xFF) {
                    Marker(byte);
                }
                break;
            case State::Ended:
                break;
        }
    }

    void Marker(guchar code) {
        if (code == 0xD9) {
            state_ = State::Ended;
        } else if (code == 0xFF) {
            state_ = State::Code;  // fill byte
        } else if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            state_ = State::Prefix;  // markers without a length
        } else {
            scan_ = code == 0xDA;  // the start-of-scan header is followed by coded data
            state_ = State::LengthHigh;
        }
    }

    State AfterSegment() const { return scan_ ? State::Entropy : State::Prefix; }

    State state_ = State::Prefix;
    size_t left_ = 0;
    bool scan_ = false;
};

// Feeds bytes to a loader; `next` returns the next chunk (empty at the end, false on a read
// error).
template <typename Next>
GdkPixbuf* Decode(SizeLimit* limit, Next next) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), limit);
    PngEndWatch pngEnd;
    JpegEndWatch jpegEnd;
    bool ok = true;
    const guchar* chunk = nullptr;
    size_t chunkLength = 0;
    while (ok) {
        if (!next(&chunk, &chunkLength)) {
            ok = false;
            break;
        }
        if (chunkLength == 0) {
            break;
        }
        pngEnd.Feed(chunk, chunkLength);
        jpegEnd.Feed(chunk, chunkLength);
        ok = gdk_pixbuf_loader_write(loader, chunk, chunkLength, nullptr) == TRUE;
    }
    // Closing reports a picture that ended early (for the formats whose readers notice).
    ok = gdk_pixbuf_loader_close(loader, nullptr) == TRUE && ok;
    ok = ok && (!FormatIs(loader, "png") || pngEnd.Seen());
    ok = ok && (!FormatIs(loader, "jpeg") || jpegEnd.Seen());
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) {
        g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

GdkPixbuf* DecodeMemory(const void* data, size_t length, SizeLimit* limit) {
    bool given = false;
    return Decode(limit, [&](const guchar** chunk, size_t* chunkLength) {
        *chunk = static_cast<const guchar*>(data);
        *chunkLength = given ? 0 : length;
        given = true;
        return true;
    });
}

GdkPixbuf* DecodeFile(const std::string& path, SizeLimit* limit) {
    // Opened without blocking: a FIFO or device in the picture list is a picture that fails
    // to load, never a saver that hangs.
    const platform::FileDescriptor file = platform::OpenRegularFile(path);
    if (!file.IsOpen()) {
        return nullptr;
    }
    std::vector<guchar> buffer(64 * 1024);
    return Decode(limit, [&](const guchar** chunk, size_t* chunkLength) {
        ssize_t n;
        do {
            n = read(file.Get(), buffer.data(), buffer.size());
        } while (n < 0 && errno == EINTR);
        *chunk = buffer.data();
        *chunkLength = n > 0 ? static_cast<size_t>(n) : 0;
        return n >= 0;
    });
}

bool MakeTexture(Device* device, GdkPixbuf* pixbuf, Texture** texture) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4) ||
        width <= 0 || height <= 0) {
        return false;
    }
    Texture* made = nullptr;
    if (!device->CreateTexture(static_cast<unsigned>(width), static_cast<unsigned>(height), 1, 0,
                               FMT_A8R8G8B8, POOL_DEFAULT, &made, nullptr)) {
        return false;
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<uint8_t> rgba;
    const uint8_t* upload = pixels;
    GLint rowLength = 0;
    if (channels == 4 && stride % 4 == 0) {
        rowLength = stride / 4;  // upload the pixbuf's rows in place
    } else {
        rgba.resize(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            const guchar* row = pixels + static_cast<size_t>(y) * stride;
            uint8_t* out = rgba.data() + static_cast<size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                out[x * 4 + 0] = row[x * channels + 0];
                out[x * 4 + 1] = row[x * channels + 1];
                out[x * 4 + 2] = row[x * channels + 2];
                out[x * 4 + 3] = channels == 4 ? row[x * channels + 3] : 255;
            }
        }
        upload = rgba.data();
    }
    Device::State* s = GlAccess::StateOf(device);
    glGetError();
    BindTextureForUpdate(s, GL_TEXTURE_2D, GlAccess::Name(made));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upload);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (glGetError() != GL_NO_ERROR) {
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
    if (device == nullptr || !Bind(device) ||
        (format != FMT_UNKNOWN && format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8)) {
        return false;
    }
    Caps caps;
    device->GetDeviceCaps(&caps);
    SizeLimit limit{std::min(maxWidth, caps.MaxTextureWidth),
                    std::min(maxHeight, caps.MaxTextureHeight)};
    if (limit.maxWidth == 0 || limit.maxHeight == 0) {
        return false;
    }
    GdkPixbuf* pixbuf = decode(&limit);
    if (pixbuf == nullptr) {
        return false;
    }
    if (!IsDefaultSize(width) || !IsDefaultSize(height)) {
        const int w = IsDefaultSize(width) ? gdk_pixbuf_get_width(pixbuf) : static_cast<int>(width);
        const int h =
            IsDefaultSize(height) ? gdk_pixbuf_get_height(pixbuf) : static_cast<int>(height);
        GdkPixbuf* scaled = w > 0 && h > 0 && static_cast<unsigned>(w) <= caps.MaxTextureWidth &&
                                    static_cast<unsigned>(h) <= caps.MaxTextureHeight
                                ? gdk_pixbuf_scale_simple(pixbuf, w, h, GDK_INTERP_BILINEAR)
                                : nullptr;
        g_object_unref(pixbuf);
        pixbuf = scaled;
        if (pixbuf == nullptr) {
            return false;
        }
    }
    const bool ok = MakeTexture(device, pixbuf, texture);
    g_object_unref(pixbuf);
    if (ok && info) {
        *info = ImageInfo{};
        info->Width = limit.ownWidth;
        info->Height = limit.ownHeight;
        info->format = FMT_A8R8G8B8;
    }
    return ok;
}

}  // namespace

bool CreateTextureFromFileEx(Device* device, const std::string& path, unsigned width,
                             unsigned height, unsigned, Dword, Format format, Pool, Dword, Dword,
                             Color, ImageInfo* info, Texture** texture) {
    return LoadPicture(device, width, height, UINT32_MAX, UINT32_MAX, format, info, texture,
                       [&](SizeLimit* limit) { return DecodeFile(path, limit); });
}

bool CreateTextureFromFileInMemoryEx(Device* device, const void* data, size_t length,
                                     unsigned width, unsigned height, unsigned, Dword,
                                     Format format, Pool, Dword, Dword, Color, ImageInfo* info,
                                     Texture** texture) {
    if (data == nullptr || length == 0) {
        if (texture)
            *texture = nullptr;
        return false;
    }
    return LoadPicture(device, width, height, UINT32_MAX, UINT32_MAX, format, info, texture,
                       [&](SizeLimit* limit) { return DecodeMemory(data, length, limit); });
}

bool CreateTextureFromFileAtMost(Device* device, const std::string& path, unsigned maxWidth,
                                 unsigned maxHeight, ImageInfo* info, Texture** texture) {
    return LoadPicture(device, 0, 0, maxWidth, maxHeight, FMT_UNKNOWN, info, texture,
                       [&](SizeLimit* limit) { return DecodeFile(path, limit); });
}

bool DecodeSizeAcceptable(bool jpeg, unsigned width, unsigned height, unsigned wantWidth,
                          unsigned wantHeight) {
    uint64_t decodedWidth = width, decodedHeight = height;
    if (jpeg) {
        // The JPEG reader decodes at 1/2, 1/4 or 1/8 scale, the smallest that still covers the
        // wanted size; the rest of the way is scaled afterwards.
        unsigned denominator = 1;
        while (denominator < 8 && width / (denominator * 2) >= wantWidth &&
               height / (denominator * 2) >= wantHeight) {
            denominator *= 2;
        }
        decodedWidth = (width + denominator - 1) / denominator;
        decodedHeight = (height + denominator - 1) / denominator;
    }
    return decodedWidth * decodedHeight <= kMaxDecodedPixels;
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
    if (image.rgbaOrder && image.opaque) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    for (unsigned face = 0; face < 6; ++face) {
        for (unsigned level = 0; level < image.levels; ++level) {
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

bool LoadSurfaceFromSurface(Surface* destination, const void*, const Rect* destRect,
                            Surface* source, const void*, const Rect* sourceRect, Dword, Color) {
    if (destination == nullptr || source == nullptr || destRect != nullptr ||
        sourceRect != nullptr) {
        return false;
    }
    Device* device = destination->GetDeviceNoRef();
    BaseTexture* container = destination->GetContainerNoRef();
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

Font::Font(Device* device, std::string face, int height, unsigned weight, bool italic,
           void* description)
    : device_(device),
      face_(std::move(face)),
      height_(height),
      weight_(weight),
      italic_(italic),
      description_(description) {
    device_->AddRef();
}

Font::~Font() {
    pango_font_description_free(static_cast<PangoFontDescription*>(description_));
    device_->Release();
}

bool CreateFontW(Device* device, int height, unsigned, unsigned weight, unsigned, bool italic,
                 Dword, Dword, Dword, Dword, const char* faceName, Font** font) {
    if (font == nullptr) {
        return false;
    }
    *font = nullptr;
    if (device == nullptr || faceName == nullptr || height == 0 ||
        !g_utf8_validate(faceName, -1, nullptr)) {
        return false;
    }
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, faceName);
    // A negative height means the character height as well; both are pixels here.
    pango_font_description_set_absolute_size(description, std::abs(height) * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(weight ? weight : 400));
    pango_font_description_set_style(description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    *font = new Font(device, faceName, height, weight, italic, description);
    return true;
}

}  // namespace gfx
