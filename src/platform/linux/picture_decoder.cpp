// Picture decoding over gdk-pixbuf: the bytes are fed to a pixbuf loader as they are read,
// the loader is told the size to decode at once it knows the picture's own (JPEG then decodes
// at a reduced scale directly), and pictures cut short are refused.

#include "draw2d/picture_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace draw2d {

namespace {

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
bool DecodeWithin(unsigned maxWidth, unsigned maxHeight, DecodedPicture& out, DecodeFn decode) {
    out = DecodedPicture{};
    SizeLimit limit{maxWidth == 0 ? UINT32_MAX : maxWidth, maxHeight == 0 ? UINT32_MAX : maxHeight};
    GdkPixbuf* pixbuf = decode(&limit);
    if (pixbuf == nullptr) {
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
    return DecodeWithin(maxWidth, maxHeight, out,
                        [&](SizeLimit* limit) { return DecodeMemory(data, size, limit); });
}

bool DecodePictureFile(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                       DecodedPicture& out) {
    return DecodeWithin(maxWidth, maxHeight, out,
                        [&](SizeLimit* limit) { return DecodeFile(path, limit); });
}

}  // namespace draw2d
