// The archive reader's rules, whatever reads the archive's structure: the open keeps its path
// and password, reads check every size against the archive before a buffer is made, and the
// stored CRC-32 of the plain bytes decides whether an entry was read.

#include <zlib.h>

#include <algorithm>

#include <cinttypes>
#include <cstdio>
#include <new>

#include "platform/logger.h"
#include "resources/zip_entry_decoder.h"
#include "resources/zip_reader.h"

namespace WorkSpace {

namespace {

// Says in the log why the entry `name` was not read, so that a screen left black by a damaged
// or foreign archive has a reason on record.
void LogRefusedEntry(std::string_view name, const char* reason) {
    char message[512];
    std::snprintf(message, sizeof message, "ZipReader::ReadEntry() - %.*s: %s",
                  static_cast<int>(std::min<size_t>(name.size(), 256)), name.data(), reason);
    Logger::Instance().WriteError(message);
}

}  // namespace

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
        return nullptr;  // the caller says what is missing
    // Every kind of entry has a size it can sensibly have; a larger one is refused before a
    // byte of it is inflated.
    const uint64_t maxBytes = resources::MaxEntryBytes(name);
    if (facts.size > maxBytes) {
        char reason[160];
        std::snprintf(reason, sizeof reason,
                      "refused, it would inflate to %" PRIu64 " bytes, more than the %" PRIu64
                      " an entry of its kind may hold",
                      facts.size, maxBytes);
        LogRefusedEntry(name, reason);
        return nullptr;
    }
    size = static_cast<uint32_t>(facts.size);
    if (!resources::PlausibleEntrySizes(facts.method, facts.rawSize, facts.size, archiveSize)) {
        LogRefusedEntry(name, "its sizes or method in the archive are damaged");
        return nullptr;
    }

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]());
    if (buffer == nullptr) {
        LogRefusedEntry(name, "no memory for its bytes");
        return nullptr;
    }
    // The stored CRC-32 of the plain bytes catches a wrong password and damaged data.
    if (!DecodeCurrentEntry(facts, buffer.get(), size) ||
        crc32(crc32(0, nullptr, 0), buffer.get(), size) != facts.crc) {
        LogRefusedEntry(name,
                        "cannot be decrypted and inflated (a wrong password or damaged data)");
        return nullptr;
    }

    entryBuffer = std::move(buffer);
    return entryBuffer.get();
}

void ZipReader::FreeEntry() {
    std::lock_guard lock(unitMutex);
    entryBuffer.reset();
}

}  // namespace WorkSpace
