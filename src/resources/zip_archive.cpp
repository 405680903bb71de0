/*
 * Parses a zip file's directory into a list of entries and reads the raw bytes of one entry at a
 * time. Open takes over the file and has ReadDirectory find the end record, follow it to the
 * directory and fill the list. The caller then picks an entry with GoToFirstEntry, GoToNextEntry
 * or LocateEntry, opens it with OpenCurrentEntryRaw and calls ReadRaw until it returns 0. File
 * contents are fetched through ReadAt, which checks the range against the file size. The file
 * position and the open entry are shared state, and nothing here locks them.
 */
#include "resources/zip_archive.h"

#include <algorithm>
#include <climits>
#include <new>

namespace resources {

namespace {

// Signatures are written as Get32 yields them: the file bytes 50 4B 05 06 become 0x06054b50.
constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;

// Numbers are put together byte by byte, low byte first, so neither the alignment of the pointer
// nor the byte order of the machine matters.
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const uint8_t* p) {
    return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldAscii(x) == FoldAscii(y);
           });
}

// Replaces the 32-bit fields that hold 0xFFFFFFFF with the values of the ZIP64 extra field,
// in the order the format gives them. Without such a field the 32-bit values stand (the sizes
// are then checked against the file by the caller). False when the field is short.
bool ApplyZip64Extra(const uint8_t* extra, size_t length, uint32_t size32, uint32_t compressed32,
                     uint32_t offset32, ZipEntryInfo& entry) {
    // The extra field stores just the values whose 32-bit form is 0xFFFFFFFF, without gaps. If the
    // size and the offset are marked but the compressed size is not, the first 8 bytes are the
    // size and the next 8 the offset.
    const bool needSize = size32 == 0xFFFFFFFF, needCompressed = compressed32 == 0xFFFFFFFF,
               needOffset = offset32 == 0xFFFFFFFF;
    if (!needSize && !needCompressed && !needOffset)
        return true;
    size_t at = 0;
    while (at + 4 <= length) {
        const uint16_t id = Get16(extra + at), dataLength = Get16(extra + at + 2);
        at += 4;
        // The loop condition keeps `at` within `length` even after the 4 header bytes, so this
        // subtraction cannot wrap.
        if (dataLength > length - at)
            return false;
        if (id == kZip64ExtraId) {
            const uint8_t* p = extra + at;
            size_t left = dataLength;
            auto take = [&](uint64_t& out) {
                if (left < 8)
                    return false;
                out = Get64(p);
                p += 8;
                left -= 8;
                return true;
            };
            return (!needSize || take(entry.uncompressedSize)) &&
                   (!needCompressed || take(entry.compressedSize)) &&
                   (!needOffset || take(entry.localHeaderOffset));
        }
        at += dataLength;
    }
    return true;
}

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::Open(std::FILE* file) {
    if (file == nullptr)
        return nullptr;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // Also catches a failed seek or tell, which leaves -1. ReadDirectory relies on the file
    // holding at least an end record's 22 bytes.
    if (size < static_cast<long>(kEndOfDirectorySize)) {
        std::fclose(file);
        return nullptr;
    }
    std::unique_ptr<ZipArchive> archive(new (std::nothrow)
                                            ZipArchive(file, static_cast<uint64_t>(size)));
    // No object owns the file yet, so it is closed by hand; on the later failures the destructor
    // of `archive` closes it.
    if (archive == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    try {
        if (!archive->ReadDirectory())
            return nullptr;
    } catch (...) {  // no memory for the entry list
        return nullptr;
    }
    return archive;
}

ZipArchive::~ZipArchive() {
    std::fclose(file_);
}

bool ZipArchive::ReadAt(uint64_t offset, void* out, size_t size) {
    // Comparing with the remaining bytes instead of adding offset and size avoids an overflow when
    // a damaged file gives a huge offset. An accepted offset also fits in a long, since the file
    // size came from ftell.
    if (offset > fileSize_ || size > fileSize_ - offset)
        return false;
    if (size == 0)
        return true;
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, size, file_) == size;
}

bool ZipArchive::ReadDirectory() {
    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const size_t tailSize =
        static_cast<size_t>(std::min<uint64_t>(fileSize_, kEndOfDirectorySize + kMaxComment));
    std::vector<uint8_t> tail(tailSize);
    const uint64_t tailStart = fileSize_ - tailSize;
    if (!ReadAt(tailStart, tail.data(), tailSize))
        return false;
    size_t end = SIZE_MAX;
    // Searches backwards, so the match nearest the file's end wins. The decrement happens in the
    // condition: with a tail of 22 bytes, `at` starts at 1 and the body runs once with 0.
    for (size_t at = tailSize - kEndOfDirectorySize + 1; at-- > 0;) {
        // The record's comment must fit in the rest of the tail, which rejects chance signature
        // bytes followed by too large a length.
        if (Get32(&tail[at]) == kEndOfDirectorySignature &&
            at + kEndOfDirectorySize + Get16(&tail[at + 20]) <= tailSize) {
            end = at;
            break;
        }
    }
    if (end == SIZE_MAX)
        return false;
    const uint8_t* record = &tail[end];
    if (Get16(record + 4) != 0 || Get16(record + 6) != 0)
        return false;  // a multi-volume archive
    uint64_t count = Get16(record + 10);
    uint64_t directorySize = Get32(record + 12);
    uint64_t directoryOffset = Get32(record + 16);

    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // ZIP64: a locator right in front of the end record points to the ZIP64 end record.
        // Without a locator the values stand as they are.
        const uint64_t endOffset = tailStart + end;
        uint8_t locator[kZip64LocatorSize];
        // The size test comes first, because endOffset - kZip64LocatorSize would wrap for an end
        // record near the start of the file.
        const bool zip64 = endOffset >= kZip64LocatorSize &&
                           ReadAt(endOffset - kZip64LocatorSize, locator, sizeof locator) &&
                           Get32(locator) == kZip64LocatorSignature;
        uint8_t end64[kZip64EndSize];
        if (zip64) {
            if (!ReadAt(Get64(locator + 8), end64, sizeof end64) ||
                Get32(end64) != kZip64EndSignature)
                return false;
            count = Get64(end64 + 32);
            directorySize = Get64(end64 + 40);
            directoryOffset = Get64(end64 + 48);
        }
    }
    // Each entry takes at least 46 bytes, so a directory of 100 bytes can hold 2 at most. This
    // bounds the allocation and the reserve below by what the file can hold, whatever count it
    // claims.
    if (directoryOffset > fileSize_ || directorySize > fileSize_ - directoryOffset ||
        count > directorySize / kDirectoryEntrySize)
        return false;

    std::vector<uint8_t> directory(static_cast<size_t>(directorySize));
    if (!ReadAt(directoryOffset, directory.data(), directory.size()))
        return false;
    entries_.reserve(static_cast<size_t>(count));
    size_t at = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // `at` never passes the directory's size, because each step forward was checked against
        // the bytes left.
        if (directory.size() - at < kDirectoryEntrySize)
            return false;
        const uint8_t* h = &directory[at];
        if (Get32(h) != kDirectoryEntrySignature)
            return false;
        const size_t nameLength = Get16(h + 28), extraLength = Get16(h + 30),
                     commentLength = Get16(h + 32);
        const size_t variable = nameLength + extraLength + commentLength;
        if (directory.size() - at - kDirectoryEntrySize < variable)
            return false;
        ZipEntryInfo entry;
        entry.flags = Get16(h + 8);
        entry.method = Get16(h + 10);
        entry.crc = Get32(h + 16);
        const uint32_t compressed32 = Get32(h + 20), size32 = Get32(h + 24),
                       offset32 = Get32(h + 42);
        entry.compressedSize = compressed32;
        entry.uncompressedSize = size32;
        entry.localHeaderOffset = offset32;
        const uint8_t* name = h + kDirectoryEntrySize;
        entry.name.assign(reinterpret_cast<const char*>(name), nameLength);
        // Runs after the 32-bit values are stored, since it overwrites just the marked ones.
        if (!ApplyZip64Extra(name + nameLength, extraLength, size32, compressed32, offset32, entry))
            return false;
        entries_.push_back(std::move(entry));
        at += kDirectoryEntrySize + variable;
    }
    return true;
}

bool ZipArchive::GoToFirstEntry() {
    CloseCurrentEntry();
    if (entries_.empty())
        return false;
    current_ = 0;
    return true;
}

bool ZipArchive::GoToNextEntry() {
    CloseCurrentEntry();
    // SIZE_MAX means that no entry was chosen yet; it needs its own test because adding 1 would
    // wrap to 0.
    if (current_ == SIZE_MAX || current_ + 1 >= entries_.size())
        return false;
    ++current_;
    return true;
}

bool ZipArchive::LocateEntry(std::string_view name) {
    if (name.size() >= kMaxZipEntryName)
        return false;
    // The first of several matching names wins. A failed search leaves an open entry open, as
    // closing happens only on a match.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (SameNameIgnoringAsciiCase(entries_[i].name, name)) {
            CloseCurrentEntry();
            current_ = i;
            return true;
        }
    }
    return false;
}

const ZipEntryInfo* ZipArchive::CurrentEntry() const {
    return current_ < entries_.size() ? &entries_[current_] : nullptr;
}

bool ZipArchive::OpenCurrentEntryRaw() {
    CloseCurrentEntry();
    const ZipEntryInfo* entry = CurrentEntry();
    if (entry == nullptr)
        return false;
    uint8_t header[kLocalHeaderSize];
    if (!ReadAt(entry->localHeaderOffset, header, sizeof header) ||
        Get32(header) != kLocalHeaderSignature)
        return false;
    // The name and extra lengths come from the local header, as they can differ from the
    // directory's. With the header at 1000, a name of 20 bytes and an extra field of 10, the data
    // starts at 1060. The sum cannot wrap, because ReadAt has already accepted the header's
    // offset.
    const uint64_t dataOffset =
        entry->localHeaderOffset + kLocalHeaderSize + Get16(header + 26) + Get16(header + 28);
    if (dataOffset > fileSize_ || entry->compressedSize > fileSize_ - dataOffset)
        return false;
    rawOffset_ = dataOffset;
    rawLeft_ = entry->compressedSize;
    entryOpen_ = true;
    return true;
}

int64_t ZipArchive::ReadRaw(void* out, size_t size) {
    if (!entryOpen_)
        return -1;
    // Clamped to what is left of the entry, so a read never runs into the next one; at the end it
    // is 0 and the call returns 0, not -1.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, rawLeft_));
    if (!ReadAt(rawOffset_, out, want))
        return -1;
    // The position moves only after a successful read, so a failed one leaves it where it was.
    rawOffset_ += want;
    rawLeft_ -= want;
    return static_cast<int64_t>(want);
}

// Leaves current_ alone, so the same entry can be opened again and read from its start.
void ZipArchive::CloseCurrentEntry() {
    entryOpen_ = false;
    rawOffset_ = 0;
    rawLeft_ = 0;
}

}  // namespace resources
