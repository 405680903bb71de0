// The archive reader's structure part over the project's own zip structure reader and zlib
// alone, on both platforms.

#include <cstdio>

#include "platform/logger.h"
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

bool ZipReader::OpenArchive() {
    // Only a regular file is read: a pipe or device under the archive's name would block the
    // open or feed endless bytes. The check opens without waiting.
    platform::FileDescriptor file = platform::OpenRegularFile(archivePath);
    if (!file.IsOpen())
        return false;
    std::FILE* stream = platform::ReadStreamOf(std::move(file));
    std::unique_ptr<resources::ZipArchive> opened = resources::ZipArchive::Open(stream);
    // A file that is there but is no archive, or one cut short, and an archive that opens but
    // holds nothing that can ever be read: each says why, or the screen stays black without a
    // reason on record.
    if (opened == nullptr || opened->EntryCount() == 0) {
        const std::string message =
            "ZipReader::Open() - the archive " + archivePath +
            (opened == nullptr ? " is not a zip archive, or its directory is cut short or damaged"
                               : " holds no entries");
        Logger::Instance().WriteError(message.c_str());
    }
    if (opened == nullptr)
        return false;
    archiveSize = opened->FileSize();
    archive = opened.release();
    return true;
}

void ZipReader::CloseArchive() {
    delete ArchiveOf(archive);  // also closes the file
}

bool ZipReader::LocateEntry(std::string_view name, EntryFacts& facts) {
    resources::ZipArchive& zip = *ArchiveOf(archive);
    zip.GoToFirstEntry();
    if (!zip.LocateEntry(name))
        return false;
    const resources::ZipEntryInfo& info = *zip.CurrentEntry();
    facts.method = info.method;
    facts.rawSize = info.compressedSize;
    facts.size = info.uncompressedSize;
    facts.crc = info.crc;
    return true;
}

bool ZipReader::DecodeCurrentEntry(const EntryFacts& facts, uint8_t* out, uint32_t size) {
    resources::ZipArchive& zip = *ArchiveOf(archive);
    if (!zip.OpenCurrentEntryRaw())
        return false;
    ArchiveSource source(zip);
    const bool read =
        resources::DecodeEntry(source, password, facts.method, facts.rawSize, out, size);
    zip.CloseCurrentEntry();
    return read;
}

}  // namespace WorkSpace
