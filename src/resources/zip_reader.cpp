#include "resources/zip_reader.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <new>

#include "platform/regular_file.h"
#include "resources/zip_cipher.h"

namespace WorkSpace {

namespace {

constexpr int kStored = 0;
constexpr int kDeflated = 8;
// Raw bytes taken from the archive per request while an entry is decoded.
constexpr size_t kChunk = 16384;
// Deflate cannot expand data by more than this factor (a 258-byte match per 2 bits at best);
// a size above it is a lie that would only fail after a pointless allocation.
constexpr uint64_t kMaxInflateRatio = 1032;

// The lower-level read of one entry that is open in raw mode: skips the encryption header,
// decrypts, and inflates or copies the payload into the caller's buffer.
class EntryDecoder {
  public:
    EntryDecoder(unzFile archive, std::string_view password, int method, uint64_t raw_size)
        : archive_(archive), cipher_(password), method_(method), raw_left_(raw_size) {}

    ~EntryDecoder() {
        if (inflating_)
            inflateEnd(&stream_);
    }

    // Consumes the encryption header; the key schedule needs it whatever the entry's flags say.
    bool Start() {
        uint8_t header[resources::kEncryptionHeaderSize];
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof header, raw_left_));
        if (want > 0 && !ReadRaw(header, want))
            return false;
        cipher_.Decrypt(header, want);
        if (method_ == kDeflated) {
            stream_ = z_stream{};
            if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK)
                return false;
            inflating_ = true;
        }
        return true;
    }

    // Fills out[0, size). False when the data ends early or is corrupt.
    bool Read(uint8_t* out, uint32_t size) {
        if (size == 0)
            return true;
        if (method_ == kStored) {
            if (raw_left_ < size)
                return false;
            if (!ReadRaw(out, size))
                return false;
            cipher_.Decrypt(out, size);
            return true;
        }
        stream_.next_out = out;
        stream_.avail_out = size;
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, raw_left_));
                if (want == 0 || !ReadRaw(chunk_, want))
                    return false;
                cipher_.Decrypt(chunk_, want);
                stream_.next_in = chunk_;
                stream_.avail_in = static_cast<uInt>(want);
            }
            const int rc = inflate(&stream_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                return stream_.avail_out == 0;
            if (rc != Z_OK)
                return false;
        }
        return true;
    }

  private:
    bool ReadRaw(uint8_t* out, size_t size) {
        const int got = unzReadCurrentFile(archive_, out, static_cast<unsigned>(size));
        if (got < 0 || static_cast<size_t>(got) != size)
            return false;
        raw_left_ -= size;
        return true;
    }

    unzFile archive_;
    resources::TraditionalCipher cipher_;
    int method_;
    uint64_t raw_left_;
    z_stream stream_{};
    bool inflating_ = false;
    uint8_t chunk_[kChunk];
};

// Whether the sizes in the directory can be true of the entry at all: its data lies inside
// the archive file, and deflate has a bounded expansion. Checked before the buffer is made,
// so a lying size fails without a huge allocation.
bool PlausibleSizes(int method, uint64_t raw_size, uint64_t size, uint64_t archive_size) {
    if (raw_size > archive_size)
        return false;
    const uint64_t payload = raw_size > resources::kEncryptionHeaderSize
                                 ? raw_size - resources::kEncryptionHeaderSize
                                 : 0;
    if (method == kStored)
        return size <= payload;
    if (method == kDeflated)
        return size <= payload * kMaxInflateRatio;
    return false;
}

}  // namespace

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() {
    if (isOpen) {
        unzCloseCurrentFile(archive);
        unzClose(archive);
        archive = nullptr;
        entryBuffer.reset();
        isOpen = false;
    }
    password.clear();
    archivePath.clear();
}

ZipReader& ZipReader::Instance() {
    static ZipReader reader;
    return reader;
}

bool ZipReader::Open(const std::string& path, const std::string& pass) {
    std::lock_guard lock(unitMutex);
    if (isOpen)
        return false;
    try {
        archivePath = path;
        password = pass;
    } catch (...) {
        return false;
    }
    // Only a regular file is handed to the zip reader: a FIFO or device under the archive's
    // name would block its open or feed it endless bytes. The check opens without blocking.
    uint64_t size = 0;
    {
        const platform::FileDescriptor file = platform::OpenRegularFile(archivePath);
        struct stat st {};
        if (!file.IsOpen() || fstat(file.Get(), &st) != 0)
            return false;
        size = static_cast<uint64_t>(st.st_size);
    }
    unzFile handle = unzOpen(archivePath.c_str());
    if (handle == nullptr)
        return false;
    archiveSize = size;
    archive = handle;
    isOpen = true;
    return true;
}

const uint8_t* ZipReader::ReadEntry(std::string_view name, uint32_t& size) {
    std::lock_guard lock(unitMutex);
    entryBuffer.reset();
    if (archive == nullptr)
        return nullptr;
    unzGoToFirstFile(archive);

    // Names are C strings in the archive; one with a NUL inside names no entry.
    if (name.find('\0') != std::string_view::npos)
        return nullptr;
    std::string cname;
    try {
        cname.assign(name);
    } catch (...) {
        return nullptr;
    }
    // Case-insensitive for ASCII letters; minizip refuses names of 256 bytes or more.
    if (unzLocateFile(archive, cname.c_str(), 2) != UNZ_OK)
        return nullptr;

    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return nullptr;
    }
    if (info.uncompressed_size > UINT32_MAX)
        return nullptr;
    size = static_cast<uint32_t>(info.uncompressed_size);
    const int method = static_cast<int>(info.compression_method);
    if (!PlausibleSizes(method, info.compressed_size, info.uncompressed_size, archiveSize))
        return nullptr;

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]());
    if (buffer == nullptr)
        return nullptr;

    int raw_method = 0, level = 0;
    if (unzOpenCurrentFile2(archive, &raw_method, &level, 1) != UNZ_OK)
        return nullptr;
    std::unique_ptr<EntryDecoder> decoder(
        new (std::nothrow) EntryDecoder(archive, password, method, info.compressed_size));
    const bool read = decoder != nullptr && decoder->Start() && decoder->Read(buffer.get(), size);
    decoder.reset();
    const bool closed = unzCloseCurrentFile(archive) == UNZ_OK;
    if (!read || !closed)
        return nullptr;
    // The stored CRC-32 of the plain bytes catches a wrong password and damaged data.
    if (crc32(crc32(0, nullptr, 0), buffer.get(), size) != info.crc)
        return nullptr;

    entryBuffer = std::move(buffer);
    return entryBuffer.get();
}

void ZipReader::FreeEntry() {
    std::lock_guard lock(unitMutex);
    entryBuffer.reset();
}

}  // namespace WorkSpace
