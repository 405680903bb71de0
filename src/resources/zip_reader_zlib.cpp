// The archive reader over the project's own zip structure reader and zlib alone, for builds
// without minizip (the Windows build). Same behaviour as the minizip-based reader.

#include <zlib.h>

#include <cstdio>
#include <new>

#include "platform/regular_file.h"
#include "resources/zip_archive.h"
#include "resources/zip_entry_decoder.h"
#include "resources/zip_reader.h"

namespace WorkSpace {

namespace {

resources::ZipArchive* ArchiveOf(void* handle) {
    return static_cast<resources::ZipArchive*>(handle);
}

class ArchiveSource : public resources::RawEntrySource {
  public:
    explicit ArchiveSource(resources::ZipArchive& archive) : archive_(archive) {}
    bool Read(uint8_t* out, size_t size) override {
        return archive_.ReadRaw(out, size) == static_cast<int64_t>(size);
    }

  private:
    resources::ZipArchive& archive_;
};

}  // namespace

ZipReader::~ZipReader() {
    if (isOpen) {
        delete ArchiveOf(archive);  // also closes the file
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
    // Only a regular file is read: a pipe or device under the archive's name would block the
    // open or feed endless bytes. The check opens without waiting.
    platform::FileDescriptor file = platform::OpenRegularFile(archivePath);
    if (!file.IsOpen())
        return false;
    std::FILE* stream = platform::ReadStreamOf(std::move(file));
    std::unique_ptr<resources::ZipArchive> opened = resources::ZipArchive::Open(stream);
    if (opened == nullptr)
        return false;
    archiveSize = opened->FileSize();
    archive = opened.release();
    isOpen = true;
    return true;
}

const uint8_t* ZipReader::ReadEntry(std::string_view name, uint32_t& size) {
    std::lock_guard lock(unitMutex);
    entryBuffer.reset();
    if (archive == nullptr)
        return nullptr;
    resources::ZipArchive& zip = *ArchiveOf(archive);
    zip.GoToFirstEntry();
    // Names are C strings in the archive; one with a NUL inside names no entry.
    if (name.find('\0') != std::string_view::npos || !zip.LocateEntry(name))
        return nullptr;
    const resources::ZipEntryInfo& info = *zip.CurrentEntry();
    if (info.uncompressedSize > UINT32_MAX)
        return nullptr;
    size = static_cast<uint32_t>(info.uncompressedSize);
    if (!resources::PlausibleEntrySizes(info.method, info.compressedSize, info.uncompressedSize,
                                        archiveSize))
        return nullptr;

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]());
    if (buffer == nullptr || !zip.OpenCurrentEntryRaw())
        return nullptr;
    ArchiveSource source(zip);
    std::unique_ptr<resources::EntryDecoder> decoder(new (std::nothrow) resources::EntryDecoder(
        source, password, info.method, info.compressedSize));
    const bool read = decoder != nullptr && decoder->Start() && decoder->Read(buffer.get(), size);
    decoder.reset();
    zip.CloseCurrentEntry();
    // The stored CRC-32 of the plain bytes catches a wrong password and damaged data.
    if (!read || crc32(crc32(0, nullptr, 0), buffer.get(), size) != info.crc)
        return nullptr;

    entryBuffer = std::move(buffer);
    return entryBuffer.get();
}

}  // namespace WorkSpace
