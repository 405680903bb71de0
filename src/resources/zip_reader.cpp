// The archive reader's structure part over minizip (the Linux build).

#include <minizip/unzip.h>
#include <sys/stat.h>

#include "platform/regular_file.h"
#include "resources/zip_entry_decoder.h"
#include "resources/zip_reader.h"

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

bool ZipReader::OpenArchive() {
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
    return true;
}

void ZipReader::CloseArchive() {
    unzCloseCurrentFile(archive);
    unzClose(archive);
}

bool ZipReader::LocateEntry(std::string_view name, EntryFacts& facts) {
    unzGoToFirstFile(archive);
    std::string cname;
    try {
        cname.assign(name);
    } catch (...) {
        return false;
    }
    // Case-insensitive for ASCII letters; minizip refuses names of 256 bytes or more.
    if (unzLocateFile(archive, cname.c_str(), 2) != UNZ_OK)
        return false;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    facts.method = static_cast<int>(info.compression_method);
    facts.rawSize = info.compressed_size;
    facts.size = info.uncompressed_size;
    facts.crc = static_cast<uint32_t>(info.crc);
    return true;
}

bool ZipReader::DecodeCurrentEntry(const EntryFacts& facts, uint8_t* out, uint32_t size) {
    int rawMethod = 0, level = 0;
    if (unzOpenCurrentFile2(archive, &rawMethod, &level, 1) != UNZ_OK)
        return false;
    MinizipSource source(archive);
    const bool read =
        resources::DecodeEntry(source, password, facts.method, facts.rawSize, out, size);
    const bool closed = unzCloseCurrentFile(archive) == UNZ_OK;
    return read && closed;
}

}  // namespace WorkSpace
