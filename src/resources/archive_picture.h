#pragma once

#include <memory>
#include <string_view>

#include "draw2d/canvas.h"
#include "resources/zip_reader.h"

// Decodes the picture in archive entry `name`. None when there is no reader, the entry cannot
// be read or it is empty; a failed bitmap (size 0 x 0) when the bytes are not a picture. The
// read, the decode and the free form one read unit. The picture does not depend on the
// reader afterwards.
std::unique_ptr<canvas::Bitmap> LoadArchivePicture(std::string_view name,
                                                   WorkSpace::ZipReader* reader);
