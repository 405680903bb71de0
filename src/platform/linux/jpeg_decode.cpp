#include "platform/linux/jpeg_decode.h"

#include "draw2d/picture_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace draw2d {
namespace {

constexpr long kMaxJpegMemory = 256L << 20;  // bytes

// Errors end the decode through a long jump; warnings (corrupt or missing coded data, which
// libjpeg fills with grey) are counted.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf exit;
};

void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->exit, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level < 0) {
        ++info->err->num_warnings;
    }
}

void Silent(j_common_ptr) {}

// Feeds libjpeg from a ByteSource. At the end of the bytes it hands out an end marker, as
// libjpeg's own sources do, and records that the file ended early.
struct Source {
    jpeg_source_mgr pub;
    const ByteSource* next;
    bool ended = false;
    bool failed = false;
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    auto* source = reinterpret_cast<Source*>(info->src);
    const unsigned char* chunk = nullptr;
    size_t length = 0;
    if (!source->ended && !(*source->next)(&chunk, &length)) {
        source->failed = true;
    }
    if (length == 0) {
        source->ended = true;
        chunk = kEnd;
        length = sizeof kEnd;
    }
    source->pub.next_input_byte = chunk;
    source->pub.bytes_in_buffer = length;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* src = info->src;
    while (count > 0) {
        if (src->bytes_in_buffer == 0) {
            FillInput(info);
        }
        const size_t step = std::min(src->bytes_in_buffer, static_cast<size_t>(count));
        src->next_input_byte += step;
        src->bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr) {}

// The decode itself, apart from the objects that need cleaning up (no C++ object with a
// destructor may live between setjmp and a long jump).
GdkPixbuf* Run(jpeg_decompress_struct* info, ErrorManager* errors, Source* source,
               const SizeChoice& choose, unsigned* wantWidth, unsigned* wantHeight) {
    GdkPixbuf* volatile pixbuf = nullptr;
    if (setjmp(errors->exit) != 0) {
        if (pixbuf != nullptr) {
            g_object_unref(pixbuf);
        }
        return nullptr;
    }
    jpeg_read_header(info, TRUE);
    if (!choose(info->image_width, info->image_height, wantWidth, wantHeight)) {
        return nullptr;
    }
    info->scale_num = 1;
    info->scale_denom =
        JpegScaleDenominator(info->image_width, info->image_height, *wantWidth, *wantHeight);
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(info);
    pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, static_cast<int>(info->output_width),
                            static_cast<int>(info->output_height));
    if (pixbuf == nullptr) {
        return nullptr;
    }
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const size_t stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                info->output_width * 4, 1);
    while (info->output_scanline < info->output_height) {
        guchar* out = pixels + stride * info->output_scanline;
        jpeg_read_scanlines(info, row, 1);
        for (JDIMENSION x = 0; x < info->output_width; ++x) {
            if (cmyk) {
                // Adobe's CMYK JPEGs store the inks inverted: each channel times the black.
                const JSAMPLE* p = row[0] + x * 4;
                for (int c = 0; c < 3; ++c) {
                    out[x * 3 + c] = static_cast<guchar>(p[c] * p[3] / 255);
                }
            } else {
                for (int c = 0; c < 3; ++c) {
                    out[x * 3 + c] = row[0][x * 3 + c];
                }
            }
        }
    }
    jpeg_finish_decompress(info);
    if (info->err->num_warnings != 0 || source->ended || source->failed) {
        g_object_unref(pixbuf);
        return nullptr;
    }
    return pixbuf;
}

}  // namespace

bool LooksLikeJpeg(const unsigned char* data, size_t length) {
    return length >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

GdkPixbuf* DecodeJpeg(const ByteSource& next, const SizeChoice& choose) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnError;
    errors.pub.emit_message = OnMessage;
    errors.pub.output_message = Silent;
    jpeg_create_decompress(&info);
    // A progressive JPEG keeps every coefficient of the whole picture whatever the scale it is
    // decoded at; more than this is refused (libjpeg then has no backing store and fails).
    info.mem->max_memory_to_use = kMaxJpegMemory;
    Source source{};
    source.next = &next;
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInput;
    source.pub.skip_input_data = SkipInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    info.src = &source.pub;

    unsigned wantWidth = 0, wantHeight = 0;
    GdkPixbuf* pixbuf = Run(&info, &errors, &source, choose, &wantWidth, &wantHeight);
    jpeg_destroy_decompress(&info);
    if (pixbuf != nullptr && (static_cast<unsigned>(gdk_pixbuf_get_width(pixbuf)) != wantWidth ||
                              static_cast<unsigned>(gdk_pixbuf_get_height(pixbuf)) != wantHeight)) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(
            pixbuf, static_cast<int>(wantWidth), static_cast<int>(wantHeight), GDK_INTERP_BILINEAR);
        g_object_unref(pixbuf);
        pixbuf = scaled;
    }
    return pixbuf;
}

}  // namespace draw2d
