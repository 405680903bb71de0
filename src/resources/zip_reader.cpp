#include "resources/zip_reader.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <new>

#include "platform/regular_file.h"
#include "resources/zip_entry_decoder.h"

namespace WorkSpace {

namespace {

// The raw bytes of minizip's current entry, opened in raw mode.
class MinizipSource : public resources::RawEntrySource {
  public:
    explicit MinizipSource(unzFile archive) : archive_(archive) {}
    bool Read(uint8_t* out, size_t size) override {
        const int got = unzReadCurrentFile(archive_, out, static_cast<unsigned>(size));
        return got >= 0 && static_cast<size_t>(got) == size;
    }

  private:
    unzFile archive_;
};

}  // namespace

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
    if (!resources::PlausibleEntrySizes(method, info.compressed_size, info.uncompressed_size,
                                        archiveSize))
        return nullptr;

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]());
    if (buffer == nullptr)
        return nullptr;

    int raw_method = 0, level = 0;
    if (unzOpenCurrentFile2(archive, &raw_method, &level, 1) != UNZ_OK)
        return nullptr;
    MinizipSource source(archive);
    std::unique_ptr<resources::EntryDecoder> decoder(
        new (std::nothrow) resources::EntryDecoder(source, password, method, info.compressed_size));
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

}  // namespace WorkSpace
