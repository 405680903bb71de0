/*
 * Turns the raw bytes of one archive entry into its plain bytes, and sets the size limits a caller
 * can apply before it makes a buffer. DecodeEntry builds a decoder, whose Start takes the
 * encryption header off the source and whose Read then fills the caller's buffer. The cipher's
 * keys move on with each decrypted byte, so raw bytes must pass through it once, in stored order,
 * header first. rawLeft_ tracks how many the entry still has.
 */
#include "resources/zip_entry_decoder.h"

#include <algorithm>
#include <memory>
#include <new>

namespace resources {

namespace {

// Deflate cannot expand data by more than this factor (a 258-byte match per 2 bits at best);
// a size above it is a lie that would only fail after a pointless allocation.
constexpr uint64_t kMaxInflateRatio = 1032;

// Only the letters of `name` are folded, so `suffix` must be given in lower case.
bool EndsWithIgnoringAsciiCase(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size())
        return false;
    name.remove_prefix(name.size() - suffix.size());
    return std::equal(name.begin(), name.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

uint64_t MaxEntryBytes(std::string_view name) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    struct Kind {
        std::string_view extension;
        uint64_t maxBytes;
    };
    static constexpr Kind kKinds[] = {{".blb", 8 * kMiB}, {".png", 4 * kMiB}};
    for (const Kind& kind : kKinds) {
        if (EndsWithIgnoringAsciiCase(name, kind.extension))
            return kind.maxBytes;
    }
    return kMiB;
}

bool PlausibleEntrySizes(int method, uint64_t rawSize, uint64_t size, uint64_t archiveSize) {
    if (rawSize > archiveSize)
        return false;
    // A raw size of 112 leaves a payload of 100, which allows 100 plain bytes stored or 103200
    // deflated; at 12 or less only an empty entry passes.
    const uint64_t payload = rawSize > kEncryptionHeaderSize ? rawSize - kEncryptionHeaderSize : 0;
    if (method == kZipStored)
        return size <= payload;
    if (method == kZipDeflated)
        return size <= payload * kMaxInflateRatio;
    return false;
}

bool DecodeEntry(RawEntrySource& source, std::string_view password, int method, uint64_t rawSize,
                 uint8_t* out, uint32_t size) {
    // On the heap: the decoder holds a chunk of raw bytes too large for a small stack.
    std::unique_ptr<EntryDecoder> decoder(new (std::nothrow)
                                              EntryDecoder(source, password, method, rawSize));
    return decoder != nullptr && decoder->Start() && decoder->Read(out, size);
}

EntryDecoder::~EntryDecoder() {
    if (inflating_)
        inflateEnd(&stream_);
}

bool EntryDecoder::Start() {
    uint8_t header[kEncryptionHeaderSize];
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof header, rawLeft_));
    if (want > 0 && !ReadRaw(header, want))
        return false;
    // The decrypted header is dropped; decrypting it matters only for priming the keys.
    cipher_.Decrypt(header, want);
    if (method_ == kZipDeflated) {
        stream_ = z_stream{};
        // Negative window bits select raw deflate, since zip entries carry no zlib header or
        // checksum.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK)
            return false;
        // Set only after a successful init, so the destructor never ends a stream that was not set
        // up.
        inflating_ = true;
    }
    return true;
}

bool EntryDecoder::Read(uint8_t* out, uint32_t size) {
    if (size == 0)
        return true;
    if (method_ == kZipStored) {
        if (rawLeft_ < size || !ReadRaw(out, size))
            return false;
        cipher_.Decrypt(out, size);
        return true;
    }
    stream_.next_out = out;
    stream_.avail_out = size;
    while (stream_.avail_out > 0) {
        if (stream_.avail_in == 0) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, rawLeft_));
            if (want == 0 || !ReadRaw(chunk_, want))
                return false;
            cipher_.Decrypt(chunk_, want);
            stream_.next_in = chunk_;
            stream_.avail_in = static_cast<uInt>(want);
        }
        const int rc = inflate(&stream_, Z_NO_FLUSH);
        // A stream that ends before the buffer is full is a failure, because the directory
        // promised more bytes.
        if (rc == Z_STREAM_END)
            return stream_.avail_out == 0;
        if (rc != Z_OK)
            return false;
    }
    return true;
}

bool EntryDecoder::ReadRaw(uint8_t* out, size_t size) {
    if (!source_.Read(out, size))
        return false;
    rawLeft_ -= size;
    return true;
}

}  // namespace resources
