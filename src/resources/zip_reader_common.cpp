// The parts of the archive reader that do not depend on how the archive's structure is read.

#include "resources/zip_reader.h"

namespace WorkSpace {

ZipReader::ZipReader() = default;

ZipReader& ZipReader::Instance() {
    static ZipReader reader;
    return reader;
}

void ZipReader::FreeEntry() {
    std::lock_guard lock(unitMutex);
    entryBuffer.reset();
}

}  // namespace WorkSpace
