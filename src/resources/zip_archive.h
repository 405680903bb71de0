#pragma once

// A reader of the zip file structure (PKWARE APPNOTE) in portable C++ (standard streams only):
// the end of central directory record (also its ZIP64 form), the central directory's entries
// and the local headers in front of each entry's data. It hands out an entry's raw bytes (still
// encrypted and compressed, exactly as stored); decrypting and inflating is the caller's.
//
// The subset the resource archive needs: open, first entry, locate an entry by name without
// regard to ASCII letter case, the current entry's information, raw read, close. Single-volume
// archives only. Every size and offset read from the file is checked against the file's size
// before it is used, so a damaged or hostile archive fails an operation and never makes the
// reader read outside the file or allocate more than the file could hold. Files of more than
// LONG_MAX bytes (2 GiB where long has 32 bits) are refused: positions go through fseek.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

struct ZipEntryInfo {
    std::string name;  // as stored, '/' separating folders
    uint16_t flags = 0;
    uint16_t method = 0;  // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint64_t compressedSize = 0;  // raw bytes, the encryption header included
    uint64_t uncompressedSize = 0;
    uint64_t localHeaderOffset = 0;
};

// Names of this many bytes or more never match a lookup.
inline constexpr size_t kMaxZipEntryName = 256;

class ZipArchive {
  public:
    // Takes ownership of `file` (opened for binary reading) and reads the central directory.
    // Null, with the file closed, when it is not a readable single-volume zip archive.
    static std::unique_ptr<ZipArchive> Open(std::FILE* file);

    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    uint64_t FileSize() const { return fileSize_; }
    size_t EntryCount() const { return entries_.size(); }

    // Makes the first entry current. False for an archive without entries.
    bool GoToFirstEntry();
    // Makes the next entry current. False at the end (the current entry then stays).
    bool GoToNextEntry();
    // Scans the entries from the first for `name`, ASCII letters compared without regard to
    // case and every other byte exactly. On success that entry is current; on failure the
    // current entry is unchanged. A name of kMaxZipEntryName bytes or more never matches.
    bool LocateEntry(std::string_view name);
    // The current entry; null before the first GoToFirstEntry/LocateEntry.
    const ZipEntryInfo* CurrentEntry() const;

    // Positions at the current entry's raw data (behind its local header). False when there
    // is no current entry or its local header is damaged or its data lies outside the file.
    bool OpenCurrentEntryRaw();
    // Reads up to `size` raw bytes of the open entry; returns how many were read (fewer only at
    // the end of the entry's data), or -1 when no entry is open or the file cannot be read.
    int64_t ReadRaw(void* out, size_t size);
    // Ends reading the open entry (nothing happens when none is open).
    void CloseCurrentEntry();

  private:
    ZipArchive(std::FILE* file, uint64_t size) : file_(file), fileSize_(size) {}
    bool ReadAt(uint64_t offset, void* out, size_t size);
    bool ReadDirectory();

    std::FILE* file_;
    uint64_t fileSize_;
    std::vector<ZipEntryInfo> entries_;
    size_t current_ = SIZE_MAX;
    bool entryOpen_ = false;
    uint64_t rawOffset_ = 0;  // file offset of the next raw byte of the open entry
    uint64_t rawLeft_ = 0;
};

}  // namespace resources
