/*
 * Recognises a picture's format by its leading bytes, then reads only the container structure
 * around the pixels: chunks, segments, blocks or headers. One entry point reports the size the
 * headers declare, another whether the data reaches its proper end, and a third where a GIF's
 * first image ends. The format helpers rely on the entry points having checked the signature and a
 * minimum size, so they read their first bytes unchecked. Nothing is kept between calls. A format
 * not recognised has no declared size but counts as complete, which leaves the verdict to its
 * decoder.
 */
#include "draw2d/picture_completeness.h"

#include <cstdint>
#include <cstring>

#include "draw2d/gif_block_walk.h"
#include "draw2d/jpeg_scan_walk.h"

namespace draw2d {

namespace {

// The casts come before the shifts because a plain byte promotes to signed int, where 0x80 << 24
// would not fit.
uint32_t Big32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t Little32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Chunks from behind the signature: length, type, data, CRC, up to IEND.
bool PngComplete(const uint8_t* p, size_t n) {
    for (size_t at = 8; n - at >= 12;) {
        const uint64_t length = Big32(p + at);
        if (std::memcmp(p + at + 4, "IEND", 4) == 0)
            return true;
        // The loop condition keeps `n - at - 12` from wrapping, and this test keeps `at` from
        // passing `n` in the step below.
        if (length > n - at - 12)
            return false;
        at += 12 + static_cast<size_t>(length);
    }
    return false;
}

// Segments behind SOI; after each start of scan the entropy-coded data runs to the next
// marker that is not a stuffed zero or a restart marker. Ends at EOI.
bool JpegComplete(const uint8_t* p, size_t n) {
    size_t at = 2;
    while (at < n) {
        if (p[at] != 0xFF)
            return false;
        // A marker may be preceded by any number of 0xFF bytes; the first other byte is its code.
        while (at < n && p[at] == 0xFF)  // fill bytes
            ++at;
        if (at >= n)
            return false;
        const uint8_t marker = p[at++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a length
        if (n - at < 2)
            return false;
        const size_t length = (size_t{p[at]} << 8) | p[at + 1];
        // The length counts its own two bytes, so 2 means an empty segment and anything less is
        // malformed.
        if (length < 2 || length > n - at)
            return false;
        at += length;
        if (marker == 0xDA) {
            // Stops on the 0xFF of the next real marker, which the outer loop then reads. FF 00 is
            // a data byte and FF D0 to FF D7 are restarts, so both are passed over; FF D9 stops
            // the scan. A progressive file comes through here once per scan.
            while (at + 1 < n && !(p[at] == 0xFF && p[at + 1] != 0x00 &&
                                   !(p[at + 1] >= 0xD0 && p[at + 1] <= 0xD7)))
                ++at;
            if (at + 1 >= n)
                return false;
        }
    }
    return false;
}

bool GifComplete(const uint8_t* p, size_t n) {
    GifBlockWalk walk;
    walk.Feed(p, n);
    return walk.Ended();
}

// Uncompressed BMPs: the pixel rows must all be there.
bool BmpComplete(const uint8_t* p, size_t n) {
    if (n < 30)
        return false;
    const uint32_t offset = Little32(p + 10);
    const uint32_t headerSize = Little32(p + 14);
    // From here on at least 54 bytes are present, which covers the compression field at 30 to 33.
    if (headerSize < 40 || n < 14 + 40)
        return headerSize == 12 ? offset <= n : false;  // the old OS/2 header: offset only
    const int32_t width = static_cast<int32_t>(Little32(p + 18));
    const int32_t height = static_cast<int32_t>(Little32(p + 22));
    const uint16_t bits = static_cast<uint16_t>(p[28] | (p[29] << 8));
    const uint32_t compression = Little32(p + 30);
    // Value 3 means bit masks with rows still stored uncompressed, so their size can be computed
    // as for 0.
    if (compression != 0 && compression != 3)  // compressed rows: the decoder decides
        return offset <= n;
    // A negative height marks rows stored top down. It is widened before negating, since
    // -2147483648 has no positive 32-bit counterpart.
    const uint64_t absHeight = height < 0 ? -static_cast<int64_t>(height) : height;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
    // 12 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(width < 0 ? 0 : width) * bits + 31) / 32) * 4;
    return offset <= n && stride * absHeight <= n - offset;
}

// The frame header (SOF0 to SOF15 but DHT, JPG and DAC) of a JPEG: height, then width.
bool JpegSize(const uint8_t* p, size_t n, unsigned& width, unsigned& height) {
    size_t at = 2;
    // A segment's length may point past the end: `at` is checked before `n - at`.
    while (at <= n && n - at >= 4 && p[at] == 0xFF) {
        const uint8_t marker = p[at + 1];
        const size_t length = (size_t{p[at + 2]} << 8) | p[at + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            // Nine bytes reach from the marker's 0xFF through the width: marker 2, length 2,
            // precision 1, height 2, width 2.
            if (length < 7 || n - at < 9)
                return false;
            height = (unsigned{p[at + 5]} << 8) | p[at + 6];
            width = (unsigned{p[at + 7]} << 8) | p[at + 8];
            return true;
        }
        // A scan before any frame header leaves no size to report.
        if (length < 2 || marker == 0xDA)
            return false;
        // `at` stands on the marker here, not on the length as in JpegComplete, hence the extra 2.
        at += 2 + length;
    }
    return false;
}

// ImageWidth (256) and ImageLength (257) of a TIFF's first directory.
bool TiffSize(const uint8_t* p, size_t n, unsigned& width, unsigned& height) {
    const bool little = p[0] == 'I';
    auto get16 = [&](size_t at) {
        return little ? unsigned(p[at] | (p[at + 1] << 8)) : unsigned((p[at] << 8) | p[at + 1]);
    };
    auto get32 = [&](size_t at) { return little ? Little32(p + at) : Big32(p + at); };
    const uint32_t directory = get32(4);
    if (directory > n || n - directory < 2)
        return false;
    const unsigned entries = get16(directory);
    bool haveWidth = false, haveHeight = false;
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = directory + 2 + size_t{i} * 12;
        // `at` cannot pass `n` here: the directory's count was checked to fit, and each earlier
        // entry had its 12 bytes.
        if (n - at < 12)
            return false;
        const unsigned tag = get16(at), type = get16(at + 2);
        // Type 3 is a 16-bit value held in the first two bytes of the four-byte field. Read as 32
        // bits in a big-endian file, 100 would come out as 6553600.
        const uint32_t value = type == 3 ? get16(at + 8) : get32(at + 8);
        if (tag == 256)
            width = value, haveWidth = true;
        if (tag == 257)
            height = value, haveHeight = true;
    }
    return haveWidth && haveHeight;
}

}  // namespace

bool PictureDeclaredSize(const void* data, size_t size, unsigned& width, unsigned& height) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (p == nullptr)
        return false;
    // IHDR must be the first chunk, which puts width at 16 and height at 20; 24 bytes cover both.
    if (size >= 24 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0 &&
        std::memcmp(p + 12, "IHDR", 4) == 0) {
        width = Big32(p + 16);
        height = Big32(p + 20);
        return true;
    }
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return JpegSize(p, size, width, height);
    if (size >= 10 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) {
        width = p[6] | (p[7] << 8);
        height = p[8] | (p[9] << 8);
        return true;
    }
    if (size >= 8 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0))
        return TiffSize(p, size, width, height);
    // The older 12-byte header lays out its size differently, so it yields false here.
    if (size >= 26 && p[0] == 'B' && p[1] == 'M' && Little32(p + 14) >= 40) {
        const int32_t w = static_cast<int32_t>(Little32(p + 18));
        const int32_t h = static_cast<int32_t>(Little32(p + 22));
        width = w < 0 ? 0u : static_cast<unsigned>(w);
        // The size is reported as a magnitude, so a top-down height of -600 gives 600; a negative
        // width gives 0.
        height = h < 0 ? static_cast<unsigned>(-static_cast<int64_t>(h)) : static_cast<unsigned>(h);
        return true;
    }
    return false;
}

size_t GifFirstImageEnd(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (p == nullptr)
        return 0;
    GifBlockWalk walk;
    walk.Feed(p, size);
    return static_cast<size_t>(walk.FirstImageEnd());
}

bool PictureLooksComplete(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (p == nullptr)
        return false;
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0)
        return PngComplete(p, size);
    // The segment walk runs first and rejects a file without its end marker before the Huffman
    // data is walked. Both are needed: a scan can be short of blocks and still be followed by a
    // valid end marker.
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return JpegComplete(p, size) && JpegScansComplete(p, size);
    if (size >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0))
        return GifComplete(p, size);
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return BmpComplete(p, size);
    // TIFF also ends up here: its size can be read above, but its completeness is not checked.
    return true;
}

}  // namespace draw2d
