#pragma once

// Decoding one entry of the resource archive from its raw bytes: the traditional PKWARE
// cipher's 12-byte header is consumed and the data decrypted, then copied (stored) or
// inflated (deflated) into the caller's buffer. Shared by the archive readers of both builds,
// which differ only in where the raw bytes come from.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <zlib.h>

#include "resources/zip_cipher.h"

namespace resources {

inline constexpr int kZipStored = 0;
inline constexpr int kZipDeflated = 8;

// Where the raw (still encrypted and compressed) bytes of the open entry come from.
class RawEntrySource {
  public:
    virtual ~RawEntrySource() = default;
    // Fills out[0, size) with the next raw bytes. False when fewer are available.
    virtual bool Read(uint8_t* out, size_t size) = 0;
};

// Whether the sizes in the directory can be true of the entry at all: its data lies inside
// the archive file, and deflate has a bounded expansion. Checked before the buffer is made,
// so a lying size fails without a huge allocation.
bool PlausibleEntrySizes(int method, uint64_t rawSize, uint64_t size, uint64_t archiveSize);

// The most bytes an entry may hold, by its kind (the extension of its name, in any case): a
// cube map (".blb", 1.5 MB in the product) 8 MiB, a picture (".png", under 100 KB) 4 MiB, the
// effect (".fx"), a language table (".csv") and any other entry 1 MiB. An entry whose
// directory promises more is refused before anything is inflated, so a small archive can never
// make the reader take gigabytes of memory or seconds of inflating.
uint64_t MaxEntryBytes(std::string_view name);

// Decodes an entry's raw bytes from `source` into out[0, size): false when they end early, are
// corrupt or no memory is left for the decoder.
bool DecodeEntry(RawEntrySource& source, std::string_view password, int method, uint64_t rawSize,
                 uint8_t* out, uint32_t size);

class EntryDecoder {
  public:
    EntryDecoder(RawEntrySource& source, std::string_view password, int method, uint64_t rawSize)
        : source_(source), cipher_(password), method_(method), rawLeft_(rawSize) {}
    ~EntryDecoder();
    EntryDecoder(const EntryDecoder&) = delete;
    EntryDecoder& operator=(const EntryDecoder&) = delete;

    // Consumes the encryption header; the key schedule needs it whatever the entry's flags say.
    bool Start();
    // Fills out[0, size). False when the data ends early or is corrupt.
    bool Read(uint8_t* out, uint32_t size);

  private:
    bool ReadRaw(uint8_t* out, size_t size);

    RawEntrySource& source_;
    TraditionalCipher cipher_;
    int method_;
    uint64_t rawLeft_;
    z_stream stream_{};
    bool inflating_ = false;
    static constexpr size_t kChunk = 16384;  // raw bytes taken per request while inflating
    uint8_t chunk_[kChunk];
};

}  // namespace resources
