#include "resources/archive_picture.h"

#include <new>

std::unique_ptr<canvas::Bitmap> LoadArchivePicture(std::string_view name,
                                                   WorkSpace::ZipReader* reader) {
    if (reader == nullptr)
        return nullptr;
    WorkSpace::ZipReader::ReadUnit unit(*reader);
    uint32_t size = 0;
    const uint8_t* bytes = reader->ReadEntry(name, size);
    if (bytes == nullptr || size == 0) {
        reader->FreeEntry();
        return nullptr;
    }
    // The decoder copies what it keeps, so the entry can be freed right after.
    std::unique_ptr<canvas::Bitmap> picture(
        new (std::nothrow) canvas::Bitmap(canvas::Bitmap::FromBytes(bytes, size)));
    reader->FreeEntry();
    return picture;
}
