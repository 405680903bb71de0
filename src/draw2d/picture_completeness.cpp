#include "draw2d/picture_completeness.h"

#include <cstdint>
#include <cstring>

namespace draw2d {

namespace {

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
        if (length < 2 || length > n - at)
            return false;
        at += length;
        if (marker == 0xDA) {
            while (at + 1 < n && !(p[at] == 0xFF && p[at + 1] != 0x00 &&
                                   !(p[at + 1] >= 0xD0 && p[at + 1] <= 0xD7)))
                ++at;
            if (at + 1 >= n)
                return false;
        }
    }
    return false;
}

// Sub-blocks (a size byte, that many bytes) up to the empty one.
bool SkipGifSubBlocks(const uint8_t* p, size_t n, size_t& at) {
    while (at < n) {
        const size_t length = p[at++];
        if (length == 0)
            return true;
        if (length > n - at)
            return false;
        at += length;
    }
    return false;
}

bool GifComplete(const uint8_t* p, size_t n) {
    if (n < 13)
        return false;
    size_t at = 13;
    if (p[10] & 0x80)
        at += 3u << ((p[10] & 7) + 1);  // global colour table
    while (at < n) {
        const uint8_t kind = p[at++];
        if (kind == 0x3B)
            return true;
        if (kind == 0x21) {  // extension: label, sub-blocks
            if (at >= n)
                return false;
            ++at;
            if (!SkipGifSubBlocks(p, n, at))
                return false;
        } else if (kind == 0x2C) {  // image: descriptor, local colour table, LZW size, data
            if (n - at < 10)
                return false;
            const uint8_t flags = p[at + 8];
            at += 9;
            if (flags & 0x80)
                at += 3u << ((flags & 7) + 1);
            if (at >= n)
                return false;
            ++at;  // LZW minimum code size
            if (!SkipGifSubBlocks(p, n, at))
                return false;
        } else {
            return false;
        }
    }
    return false;
}

// Uncompressed BMPs: the pixel rows must all be there.
bool BmpComplete(const uint8_t* p, size_t n) {
    if (n < 30)
        return false;
    const uint32_t offset = Little32(p + 10);
    const uint32_t headerSize = Little32(p + 14);
    if (headerSize < 40 || n < 14 + 40)
        return headerSize == 12 ? offset <= n : false;  // the old OS/2 header: offset only
    const int32_t width = static_cast<int32_t>(Little32(p + 18));
    const int32_t height = static_cast<int32_t>(Little32(p + 22));
    const uint16_t bits = static_cast<uint16_t>(p[28] | (p[29] << 8));
    const uint32_t compression = Little32(p + 30);
    if (compression != 0 && compression != 3)  // compressed rows: the decoder decides
        return offset <= n;
    const uint64_t absHeight = height < 0 ? -static_cast<int64_t>(height) : height;
    const uint64_t stride = ((static_cast<uint64_t>(width < 0 ? 0 : width) * bits + 31) / 32) * 4;
    return offset <= n && stride * absHeight <= n - offset;
}

}  // namespace

bool PictureLooksComplete(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (p == nullptr)
        return false;
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0)
        return PngComplete(p, size);
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return JpegComplete(p, size);
    if (size >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0))
        return GifComplete(p, size);
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return BmpComplete(p, size);
    return true;
}

}  // namespace draw2d
