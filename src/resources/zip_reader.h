#pragma once

// The reader of the resource archive: one zip archive, every entry encrypted with the
// traditional PKWARE cipher under one password, stored or deflated. Entries are read whole
// into one buffer that the reader owns until FreeEntry.
//
// Read units: a read, the use of its bytes and FreeEntry belong together. A caller that may
// meet another thread at the reader holds a ReadUnit for the whole unit:
//
//   WorkSpace::ZipReader::ReadUnit unit(reader);
//   uint32_t size = 0;
//   if (const uint8_t* bytes = reader.ReadEntry("Resource/logo.png", size)) { ...use... }
//   reader.FreeEntry();  // also done when the unit ends

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace WorkSpace {

class ZipReader {
  public:
    ZipReader();
    virtual ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The process-wide reader, made on first use.
    static ZipReader& Instance();

    // Opens the archive at `path`; every later read decrypts with `password`. False when the
    // archive cannot be opened, or when the reader is already open (then nothing changes).
    // The path and password are kept even when the open fails.
    bool Open(const std::string& path, const std::string& password);

    // Reads the entry `name` (ASCII letters in any case; '/' separates folders; names of 256
    // bytes or more never match). Returns its bytes and sets `size`, or null when the reader
    // is not open, the entry is missing, larger than its kind allows (MaxEntryBytes in
    // resources/zip_entry_decoder.h), or it cannot be decrypted, inflated or checked; each of
    // the last two leaves an error entry in the log that names the entry and the reason. On null no
    // buffer is held. The bytes stay valid until FreeEntry.
    const uint8_t* ReadEntry(std::string_view name, uint32_t& size);

    // Frees the held buffer, if any.
    void FreeEntry();

    bool IsOpen() const { return isOpen; }
    bool HoldsEntry() const { return entryBuffer != nullptr; }
    const std::string& ArchivePath() const { return archivePath; }

    // Holds the reader for one read unit; FreeEntry runs when the unit ends.
    class ReadUnit {
      public:
        explicit ReadUnit(ZipReader& reader) : reader_(reader), lock_(reader.unitMutex) {}
        ~ReadUnit() { reader_.FreeEntry(); }
        ReadUnit(const ReadUnit&) = delete;
        ReadUnit& operator=(const ReadUnit&) = delete;

      private:
        ZipReader& reader_;
        std::unique_lock<std::recursive_mutex> lock_;
    };

  private:
    // What an entry's directory record says, as the reading needs it.
    struct EntryFacts {
        int method = 0;
        uint64_t rawSize = 0;  // raw bytes, the encryption header included
        uint64_t size = 0;
        uint32_t crc = 0;
    };

    // The archive structure reader's part (zip_reader_zlib.cpp over the project's own
    // reader); the rules around it are in zip_reader_common.cpp. OpenArchive opens `archivePath`, a
    // regular file only, into `archive` and `archiveSize`; CloseArchive closes it; LocateEntry
    // makes the entry `name` current and gives its facts; DecodeCurrentEntry fills out[0, size)
    // from the current entry's raw bytes with `password`.
    bool OpenArchive();
    void CloseArchive();
    bool LocateEntry(std::string_view name, EntryFacts& facts);
    bool DecodeCurrentEntry(const EntryFacts& facts, uint8_t* out, uint32_t size);

    bool isOpen = false;
    std::string archivePath;
    std::string password;
    std::unique_ptr<uint8_t[]> entryBuffer;
    void* archive = nullptr;   // the structure reader's handle
    uint64_t archiveSize = 0;  // bytes of the archive file, an upper bound for every entry

    std::recursive_mutex unitMutex;
};

}  // namespace WorkSpace
