// DDS files of any bytes: a cube map is accepted only when every level of every face lies
// inside the input, so the upload never reads past the file.

#include <cstddef>
#include <cstdint>

#include "gfx/dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::dds::CubeImage image;
    if (!gfx::dds::ParseCube(data, size, &image))
        return 0;
    if (image.edge == 0 || image.levels == 0 || image.bytesPerTexel == 0 ||
        image.format == gfx::FMT_UNKNOWN || (image.edge >> (image.levels - 1)) == 0)
        __builtin_trap();
    const uint8_t* end = data + size;
    for (unsigned face = 0; face < 6; ++face) {
        for (unsigned level = 0; level < image.levels; ++level) {
            const size_t edge = image.edge >> level;
            const uint8_t* first = image.Level(face, level);
            if (first < data ||
                static_cast<size_t>(end - first) < edge * edge * image.bytesPerTexel)
                __builtin_trap();
            // Touch the level's last byte, so a wrong bound shows as an overflow too.
            volatile uint8_t last = first[edge * edge * image.bytesPerTexel - 1];
            (void)last;
        }
    }
    return 0;
}
