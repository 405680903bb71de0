// The archive reader's rules, whatever reads the archive's structure: the open keeps its path
// and password, reads check every size against the archive before a buffer is made, and the
// stored CRC-32 of the plain bytes decides whether an entry was read.

#include <zlib.h>

#include <new>

#include "resources/zip_entry_decoder.h"
#include "resources/zip_reader.h"

namespace WorkSpace {

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() {
    if (isOpen) {
        CloseArchive();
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
    if (!OpenArchive())
        return false;
    isOpen = true;
    return true;
}

const uint8_t* ZipReader::ReadEntry(std::string_view name, uint32_t& size) {
    std::lock_guard lock(unitMutex);
    entryBuffer.reset();
    if (archive == nullptr)
        return nullptr;
    // Names are C strings in the archive; one with a NUL inside names no entry.
    EntryFacts facts;
    if (name.find('\0') != std::string_view::npos || !LocateEntry(name, facts))
        return nullptr;
    if (facts.size > UINT32_MAX)
        return nullptr;
    size = static_cast<uint32_t>(facts.size);
    if (!resources::PlausibleEntrySizes(facts.method, facts.rawSize, facts.size, archiveSize))
        return nullptr;

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]());
    if (buffer == nullptr || !DecodeCurrentEntry(facts, buffer.get(), size))
        return nullptr;
    // The stored CRC-32 of the plain bytes catches a wrong password and damaged data.
    if (crc32(crc32(0, nullptr, 0), buffer.get(), size) != facts.crc)
        return nullptr;

    entryBuffer = std::move(buffer);
    return entryBuffer.get();
}

void ZipReader::FreeEntry() {
    std::lock_guard lock(unitMutex);
    entryBuffer.reset();
}

}  // namespace WorkSpace
