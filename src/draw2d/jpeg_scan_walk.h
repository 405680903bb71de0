#pragma once

// Walks the Huffman-coded data of a sequential JPEG's scans, block by block, without decoding
// any pixel: a scan whose coded data ends (at a marker) before its last block, or that holds a
// code no table has, is a picture cut short or damaged. Decoders differ in what they make of
// one (some fill the missing blocks with grey and report success), so it is refused before
// any decoder sees it.

#include <cstddef>
#include <cstdint>

namespace draw2d {

// Whether the JPEG `p` of `n` bytes (from its SOI marker) holds every block of every scan.
// Progressive and arithmetic-coded JPEGs, and frames whose height is only given after the
// scan, are not walked: true (their decoder decides).
bool JpegScansComplete(const uint8_t* p, size_t n);

}  // namespace draw2d
