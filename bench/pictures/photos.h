/*
 * Each picture is drawn into one shared pixel buffer, saved as a JPEG in the existing folder `dir`
 * and listed in index order, with pixels that depend only on index and size, so runs compare.
 */
#pragma once

// Photo-like JPEG pictures for the picture benchmarks.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A photo-like picture: smooth gradients with fine texture, so it compresses like a photo.
inline std::vector<std::string> WritePhotos(const std::string& dir, int count, int width,
                                            int height) {
    std::vector<std::string> paths;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int i = 0; i < count; ++i) {
        unsigned seed = 12345u + i;
        for (int y = 0; y < height; ++y) {
            // Rows may be padded beyond width * 3 bytes, hence the stride; size_t keeps the offset
            // of a large picture from overflowing int.
            guchar* row = pixels + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Bits 16 to 19 give 0 to 15; the generator's lowest bits repeat too soon.
                const int noise = static_cast<int>((seed >> 16) & 15);
                // The mask wraps, not clamps: 254 + 37 + 0 = 291 becomes 35.
                row[x * 3 + 0] = static_cast<guchar>((x * 255 / width + i * 37 + noise) & 255);
                row[x * 3 + 1] = static_cast<guchar>((y * 255 / height + noise) & 255);
                row[x * 3 + 2] = static_cast<guchar>(((x + y) * 128 / width + i * 11) & 255);
            }
        }
        const std::string path = dir + "/photo_" + std::to_string(i) + ".jpg";
        // The last nullptr ends the option list.
        if (!gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, "quality", "90", nullptr)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        paths.push_back(path);
    }
    g_object_unref(pixbuf);
    return paths;
}
