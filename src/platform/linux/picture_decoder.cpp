// Picture decoding over gdk-pixbuf (JPEGs over libjpeg itself, jpeg_decode.h): the bytes are
// fed to the decoder as they are read, the decoder is told the size to decode at once it knows
// the picture's own (JPEG then decodes at a reduced scale directly), and pictures cut short,
// too large or too costly are refused. An animated GIF is decoded as its first frame.

#include "draw2d/picture_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "draw2d/gif_block_walk.h"
#include "platform/linux/jpeg_decode.h"
#include "platform/regular_file.h"

namespace draw2d {

namespace {

struct SizeLimit {
    unsigned maxWidth, maxHeight;
    uint64_t costBudget = 0;  // DecodeCost allowed; 0: no bound
    unsigned ownWidth = 0, ownHeight = 0;
    bool tooCostly = false;  // refused: decoding would cost more than the budget
};

bool FormatIs(GdkPixbufLoader* loader, const char* wanted) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
    const bool is = name && std::string(name) == wanted;
    g_free(name);
    return is;
}

// Told the picture's size before decoding: records it and chooses the size to decode it at
// (at most the limit; a JPEG then decodes at a reduced scale directly). A picture whose decode
// would take more memory than any picture deserves, or more work than the size it is shown at
// deserves, is refused here (false), before the decoder asks for that memory or does that work.
bool ChooseSize(SizeLimit* limit, bool jpeg, int width, int height, unsigned* wantWidth,
                unsigned* wantHeight) {
    limit->ownWidth = static_cast<unsigned>(std::max(width, 0));
    limit->ownHeight = static_cast<unsigned>(std::max(height, 0));
    if (width <= 0 || height <= 0) {
        return false;
    }
    const double scale = std::min({1.0, static_cast<double>(limit->maxWidth) / width,
                                   static_cast<double>(limit->maxHeight) / height});
    *wantWidth = std::max(1u, static_cast<unsigned>(width * scale));
    *wantHeight = std::max(1u, static_cast<unsigned>(height * scale));
    limit->tooCostly =
        limit->costBudget != 0 && DecodeCost(jpeg, limit->ownWidth, limit->ownHeight, *wantWidth,
                                             *wantHeight) > limit->costBudget;
    return !limit->tooCostly &&
           DecodeSizeAcceptable(jpeg, limit->ownWidth, limit->ownHeight, *wantWidth, *wantHeight);
}

// gdk-pixbuf's moment to choose the size (a zero size makes the loader fail).
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    unsigned wantWidth = 0, wantHeight = 0;
    if (!ChooseSize(static_cast<SizeLimit*>(data), FormatIs(loader, "jpeg"), width, height,
                    &wantWidth, &wantHeight)) {
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    } else if (wantWidth != static_cast<unsigned>(width) ||
               wantHeight != static_cast<unsigned>(height)) {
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

// Feeds bytes to a decoder; `next` returns the next chunk (empty at the end, false on a read
// error). JPEGs go to libjpeg directly (jpeg_decode.h), everything else to gdk-pixbuf.
template <typename Next>
GdkPixbuf* Decode(SizeLimit* limit, Next next) {
    const guchar* chunk = nullptr;
    size_t chunkLength = 0;
    if (!next(&chunk, &chunkLength)) {
        return nullptr;
    }
    if (LooksLikeJpeg(chunk, chunkLength)) {
        bool first = true;  // the chunk already read comes first
        return DecodeJpeg(
            [&](const guchar** bytes, size_t* length) {
                if (first) {
                    first = false;
                    *bytes = chunk;
                    *length = chunkLength;
                    return true;
                }
                return next(bytes, length);
            },
            [&](unsigned width, unsigned height, unsigned* wantWidth, unsigned* wantHeight) {
                return width <= INT32_MAX && height <= INT32_MAX &&
                       ChooseSize(limit, true, static_cast<int>(width), static_cast<int>(height),
                                  wantWidth, wantHeight);
            });
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), limit);
    PngEndWatch pngEnd;
    // A GIF is walked to its trailer, but the loader gets its first image alone (and then the
    // trailer): gdk-pixbuf keeps every frame of an animation decoded.
    const bool gif = chunkLength >= 6 &&
                     (std::memcmp(chunk, "GIF87a", 6) == 0 || std::memcmp(chunk, "GIF89a", 6) == 0);
    GifBlockWalk gifWalk;
    uint64_t offset = 0;  // of `chunk` in the file
    bool ok = true;
    while (ok && chunkLength != 0) {
        pngEnd.Feed(chunk, chunkLength);
        size_t toLoader = chunkLength;
        if (gif) {
            gifWalk.Feed(chunk, chunkLength);
            const uint64_t end = gifWalk.FirstImageEnd();
            if (end != 0)
                toLoader = end <= offset ? 0 : static_cast<size_t>(end - offset);
            ok = !gifWalk.Failed();
        }
        offset += chunkLength;
        ok = ok && (toLoader == 0 || gdk_pixbuf_loader_write(loader, chunk, toLoader, nullptr)) &&
             next(&chunk, &chunkLength);
    }
    if (gif) {
        static const guchar kTrailer = 0x3B;
        ok = ok && gifWalk.Ended() &&
             (gifWalk.FirstImageEnd() == 0 ||
              gdk_pixbuf_loader_write(loader, &kTrailer, 1, nullptr) == TRUE);
    }
    // Closing reports a picture that ended early (for the formats whose readers notice).
    ok = gdk_pixbuf_loader_close(loader, nullptr) == TRUE && ok;
    ok = ok && (!FormatIs(loader, "png") || pngEnd.Seen());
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

// Copies the pixbuf's rows into `out` as 8-bit RGBA (opaque where it has no alpha).
bool ToPicture(GdkPixbuf* pixbuf, unsigned ownWidth, unsigned ownHeight, DecodedPicture& out) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4) ||
        width <= 0 || height <= 0) {
        return false;
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    out.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const guchar* row = pixels + static_cast<size_t>(y) * stride;
        uint8_t* to = out.pixels.data() + static_cast<size_t>(y) * width * 4;
        if (channels == 4) {
            std::copy_n(row, static_cast<size_t>(width) * 4, to);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            to[x * 4 + 0] = row[x * 3 + 0];
            to[x * 4 + 1] = row[x * 3 + 1];
            to[x * 4 + 2] = row[x * 3 + 2];
            to[x * 4 + 3] = 255;
        }
    }
    out.width = static_cast<unsigned>(width);
    out.height = static_cast<unsigned>(height);
    out.pictureWidth = ownWidth;
    out.pictureHeight = ownHeight;
    return true;
}

// The decoders' shared end: bounds (0: none), decode, copy out.
template <typename DecodeFn>
bool DecodeWithin(unsigned maxWidth, unsigned maxHeight, uint64_t costBudget, DecodedPicture& out,
                  bool* tooCostly, DecodeFn decode) {
    out = DecodedPicture{};
    SizeLimit limit{maxWidth == 0 ? UINT32_MAX : maxWidth, maxHeight == 0 ? UINT32_MAX : maxHeight,
                    costBudget};
    GdkPixbuf* pixbuf = decode(&limit);
    if (tooCostly) {
        *tooCostly = limit.tooCostly;
    }
    if (pixbuf == nullptr) {
        if (limit.tooCostly) {
            out.pictureWidth = limit.ownWidth;
            out.pictureHeight = limit.ownHeight;
        }
        return false;
    }
    const bool ok = ToPicture(pixbuf, limit.ownWidth, limit.ownHeight, out);
    g_object_unref(pixbuf);
    if (!ok) {
        out = DecodedPicture{};
    }
    return ok;
}

}  // namespace

bool DecodePicture(const void* data, size_t size, unsigned maxWidth, unsigned maxHeight,
                   DecodedPicture& out) {
    if (data == nullptr || size == 0) {
        out = DecodedPicture{};
        return false;
    }
    return DecodeWithin(maxWidth, maxHeight, 0, out, nullptr,
                        [&](SizeLimit* limit) { return DecodeMemory(data, size, limit); });
}

bool DecodePictureFile(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                       DecodedPicture& out) {
    return DecodeWithin(maxWidth, maxHeight, 0, out, nullptr,
                        [&](SizeLimit* limit) { return DecodeFile(path, limit); });
}

bool DecodePictureFileWithinCost(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                                 uint64_t costBudget, DecodedPicture& out, bool& tooCostly) {
    return DecodeWithin(maxWidth, maxHeight, costBudget, out, &tooCostly,
                        [&](SizeLimit* limit) { return DecodeFile(path, limit); });
}

}  // namespace draw2d
