#pragma once

// Walks the Huffman-coded data of a sequential JPEG's scans, block by block, without decoding
// any pixel: a scan whose coded data ends (at a marker) before its last block, or that holds a
// code no table has, is a picture cut short or damaged. Decoders differ in what they make of
// one (some fill the missing blocks with grey and report success), so it is refused before
// any decoder sees it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace draw2d {

// Whether the JPEG `p` of `n` bytes (from its SOI marker) holds every block of every scan.
// Progressive and arithmetic-coded JPEGs, and frames whose height is only given after the
// scan, are not walked: true (their decoder decides).
bool JpegScansComplete(const uint8_t* p, size_t n);

// A complete sequential grey or YCbCr JPEG decoded at 1/8 of its size, into RGBA rows of
// ceil(width / 8) x ceil(height / 8): each pixel the mean of an 8 x 8 block, which is the
// block's DC coefficient alone, as a JPEG decoder's 1/8 scale gives it. Memory and work follow
// the blocks, not the picture's pixels: for a picture too large to decode whole where the
// platform's decoder has no reduced scale. False for anything else (`rgba` empty).
bool DecodeJpegAtEighth(const uint8_t* p, size_t n, unsigned& width, unsigned& height,
                        std::vector<uint8_t>& rgba);

}  // namespace draw2d
