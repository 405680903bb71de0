// The walk over a JPEG's scans (which Windows runs before GDI+ sees a JPEG) and its reduced-
// scale decoder, held against libjpeg (the Linux decoder) on JPEGs libjpeg itself writes: the
// same pictures are refused on both platforms, and a picture decoded at 1/2, 1/4 or 1/8 looks
// as libjpeg's own reduced scales make it.

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw2d/jpeg_scan_walk.h"
#include "draw2d/picture_completeness.h"
#include "draw2d/picture_decoder.h"

namespace {

struct Layout {
    const char* name;
    bool progressive;
    int components;        // 1 grey, 3 colour
    int hSample, vSample;  // of the first component (2, 2: 4:2:0)
    unsigned restartRows;  // 0: no restart markers
    unsigned width, height;
};

// A picture of smooth gradients and a few hard edges, so that every coefficient band carries
// something and the colours tell places apart.
uint8_t Channel(unsigned x, unsigned y, int c) {
    const unsigned edge = ((x / 23) + (y / 17)) % 2 ? 60 : 0;
    switch (c) {
        case 0:
            return static_cast<uint8_t>((x * 255 / 200 + edge) % 256);
        case 1:
            return static_cast<uint8_t>((y * 255 / 150 + edge / 2) % 256);
        default:
            return static_cast<uint8_t>(((x + y) * 2 + edge) % 256);
    }
}

// The bytes libjpeg writes for `layout` at quality 90.
std::vector<uint8_t> Compress(const Layout& layout) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = layout.width;
    info.image_height = layout.height;
    info.input_components = layout.components;
    info.in_color_space = layout.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = layout.hSample;
    info.comp_info[0].v_samp_factor = layout.vSample;
    info.restart_in_rows = static_cast<int>(layout.restartRows);
    if (layout.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t{layout.width} * layout.components);
    while (info.next_scanline < info.image_height) {
        for (unsigned x = 0; x < layout.width; ++x)
            for (int c = 0; c < layout.components; ++c)
                row[x * layout.components + c] = Channel(x, info.next_scanline, c);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// libjpeg's own decoding at 1/`denominator`, as RGB rows.
std::vector<uint8_t> LibjpegReduced(const std::vector<uint8_t>& jpeg, unsigned denominator,
                                    unsigned& width, unsigned& height) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = denominator;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {&rgb[size_t{info.output_scanline} * width * 3]};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgb;
}

const Layout kLayouts[] = {
    {"sequential 4:4:4", false, 3, 1, 1, 0, 200, 150},
    {"sequential 4:2:0", false, 3, 2, 2, 0, 200, 150},
    {"sequential 4:2:0 with restart markers", false, 3, 2, 2, 1, 203, 149},
    {"sequential 4:2:2", false, 3, 2, 1, 0, 203, 150},
    {"sequential grey", false, 1, 1, 1, 0, 200, 150},
    {"progressive 4:4:4", true, 3, 1, 1, 0, 200, 150},
    {"progressive 4:2:0", true, 3, 2, 2, 0, 203, 149},
    {"progressive 4:2:2 with restart markers", true, 3, 2, 1, 2, 120, 90},
    {"progressive grey", true, 1, 1, 1, 0, 99, 77},
    {"progressive grey with restart markers", true, 1, 1, 1, 1, 64, 40},
};

// At 1/2, 1/4 and 1/8, the walk's pixels are libjpeg's, within what their reduced inverse DCTs
// differ by (libjpeg's also folds in some higher coefficients) on a picture of hard edges: a
// block or a chroma sample out of place would be off by far more on average.
TEST(JpegReduced, DecodesAsLibjpegsReducedScales) {
    for (const Layout& layout : kLayouts) {
        const std::vector<uint8_t> jpeg = Compress(layout);
        for (const unsigned denominator : {2u, 4u, 8u}) {
            SCOPED_TRACE(std::string(layout.name) + " at 1/" + std::to_string(denominator));
            unsigned width = 0, height = 0, libWidth = 0, libHeight = 0;
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(draw2d::DecodeJpegReduced(jpeg.data(), jpeg.size(), denominator, width,
                                                  height, rgba));
            const std::vector<uint8_t> rgb = LibjpegReduced(jpeg, denominator, libWidth, libHeight);
            ASSERT_EQ(width, libWidth);
            ASSERT_EQ(height, libHeight);
            double total = 0;
            int worst = 0;
            for (size_t i = 0; i < size_t{width} * height; ++i) {
                for (int c = 0; c < 3; ++c) {
                    const int difference = std::abs(rgba[i * 4 + c] - rgb[i * 3 + c]);
                    total += difference;
                    worst = std::max(worst, difference);
                }
                ASSERT_EQ(rgba[i * 4 + 3], 255);
            }
            EXPECT_LT(total / (width * height * 3.0), 4.0);
            EXPECT_LT(worst, 64);
        }
    }
}

// Cut anywhere in its scans and given an end marker, a JPEG is refused by the walk exactly
// when libjpeg refuses it (the Linux decoder refuses a JPEG that draws any warning): a cut in
// the middle of a scan on both, a cut between two scans of a progressive JPEG on neither (its
// later scans only refine what is there). Whole, it passes both.
TEST(JpegScansComplete, RefusesExactlyWhatLibjpegRefuses) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<uint8_t> jpeg = Compress(layout);
        draw2d::DecodedPicture picture;
        ASSERT_TRUE(draw2d::PictureLooksComplete(jpeg.data(), jpeg.size()));
        ASSERT_TRUE(draw2d::DecodePicture(jpeg.data(), jpeg.size(), 0, 0, picture));
        size_t firstScan = 2;
        while (!(jpeg[firstScan] == 0xFF && jpeg[firstScan + 1] == 0xDA))
            ++firstScan;
        int refused = 0, kept = 0;
        // Every byte of a small picture's coded data; a stride keeps it short on larger ones.
        const size_t stride = (jpeg.size() - firstScan) / 1000 + 1;
        for (size_t cut = firstScan + 1; cut + 2 < jpeg.size(); cut += stride) {
            std::vector<uint8_t> ended(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(cut));
            ended.insert(ended.end(), {0xFF, 0xD9});
            const bool walked = draw2d::PictureLooksComplete(ended.data(), ended.size());
            const bool decoded = draw2d::DecodePicture(ended.data(), ended.size(), 0, 0, picture);
            ASSERT_EQ(walked, decoded) << "cut at " << cut << " of " << jpeg.size();
            (walked ? kept : refused) += 1;
        }
        EXPECT_GT(refused, 0);
        if (!layout.progressive) {
            EXPECT_EQ(kept, 0);
        }
    }
}

}  // namespace
