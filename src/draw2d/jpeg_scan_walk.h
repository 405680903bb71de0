#pragma once

// Walks the Huffman-coded data of a JPEG's scans, block by block, without decoding
// any pixel: a scan whose coded data ends (at a marker) before its last block, or that holds a
// code no table has, is a picture cut short or damaged. Decoders differ in what they make of
// one (some fill the missing blocks with grey and report success), so it is refused before
// any decoder sees it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace draw2d {

// Whether the JPEG `p` of `n` bytes (from its SOI marker) holds every block of every scan,
// sequential or progressive (a progressive one also within the coefficient memory a decoder
// allows it: at most 2 Mi blocks). Arithmetic-coded, lossless and hierarchical JPEGs, and
// frames whose height is only given after the scan, are not walked: true (their decoder
// decides).
bool JpegScansComplete(const uint8_t* p, size_t n);

// A complete grey or YCbCr JPEG (sequential or progressive) decoded at 1/`denominator` (2, 4
// or 8) of its size, into RGBA rows of ceil(width / d) x ceil(height / d), as a JPEG decoder's
// reduced scales give it: each block's lowest 8/d x 8/d coefficients alone, through an inverse
// DCT of that size (at 1/8 each pixel is its block's mean, its DC value). Memory and work follow
// the blocks and the pixels at that scale, not the picture's own: for a picture too large to
// decode whole where the platform's decoder has no reduced scale. False for anything else
// (`rgba` empty), and for more than kMaxDecodedPixels at that scale (picture_decoder.h).
bool DecodeJpegReduced(const uint8_t* p, size_t n, unsigned denominator, unsigned& width,
                       unsigned& height, std::vector<uint8_t>& rgba);

}  // namespace draw2d
