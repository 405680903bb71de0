/*
 * Follows a GIF's structure byte by byte as a state machine whose whole position lives in the
 * members, so the file may be cut into chunks at any point. Colour tables and sub-block data are
 * counted off in Skip, which then goes on to the state in afterSkip_. A file that stops early
 * leaves the walk neither ended nor failed.
 */
#include "draw2d/gif_block_walk.h"

#include <algorithm>
#include <cstring>

namespace draw2d {

namespace {

// The bytes of a colour table whose flags byte is `flags` (0 when it has none).
uint64_t ColourTableBytes(uint8_t flags) {
    // The low three bits hold n for 2^(n+1) entries of 3 bytes: flags 0x82 give 3 << 3 = 24 bytes,
    // 8 colours.
    return (flags & 0x80) ? uint64_t{3} << ((flags & 7) + 1) : 0;
}

}  // namespace

void GifBlockWalk::Feed(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size && state_ != State::Ended && state_ != State::Failed) {
        if (state_ == State::Skip) {
            // A stretch longer than this chunk leaves its remainder in skip_ for the next call.
            const uint64_t step = std::min<uint64_t>(skip_, size - at);
            at += static_cast<size_t>(step);
            skip_ -= step;
            if (skip_ == 0)
                state_ = afterSkip_;
            continue;
        }
        const uint8_t byte = data[at++];
        const uint64_t behind = offset_ + at;  // the offset behind `byte`
        switch (state_) {
            case State::Header:
                header_[headerBytes_++] = byte;
                // The signature is judged at its sixth byte, without waiting for the screen
                // descriptor.
                if (headerBytes_ == 6 && std::memcmp(header_, "GIF87a", 6) != 0 &&
                    std::memcmp(header_, "GIF89a", 6) != 0) {
                    state_ = State::Failed;
                } else if (headerBytes_ == sizeof header_) {
                    skip_ = ColourTableBytes(header_[10]);
                    state_ = skip_ != 0 ? State::Skip : State::Block;
                    afterSkip_ = State::Block;
                }
                break;
            case State::Block:
                if (byte == 0x3B) {
                    state_ = State::Ended;
                } else if (byte == 0x21) {
                    state_ = State::ExtensionLabel;
                } else if (byte == 0x2C) {
                    // The counter still holds 13 from the file header, or 9 from an earlier image;
                    // without the reset it would miss the 9 that ends this descriptor.
                    headerBytes_ = 0;
                    state_ = State::ImageDescriptor;
                } else {
                    state_ = State::Failed;
                }
                break;
            case State::ExtensionLabel:
                // Keeps the zero byte that closes an extension from being taken for the end of an
                // image.
                inImage_ = false;
                state_ = State::SubBlockSize;
                break;
            case State::ImageDescriptor:
                if (++headerBytes_ == 9) {  // the flags are its last byte
                    skip_ = ColourTableBytes(byte);
                    state_ = skip_ != 0 ? State::Skip : State::LzwSize;
                    afterSkip_ = State::LzwSize;
                }
                break;
            case State::LzwSize:
                inImage_ = true;
                state_ = State::SubBlockSize;
                break;
            case State::SubBlockSize:
                if (byte == 0) {
                    // Later images leave the first one's end alone; 0 can mean "not seen" because
                    // `behind` is at least 1.
                    if (inImage_ && firstImageEnd_ == 0)
                        firstImageEnd_ = behind;
                    state_ = State::Block;
                } else {
                    skip_ = byte;
                    state_ = State::Skip;
                    afterSkip_ = State::SubBlockSize;
                }
                break;
            default:
                break;
        }
    }
    // Added only after the loop, since `behind` counts from the chunk's start: with offset_ 100,
    // the byte at index 4 gives 105.
    offset_ += size;
}

}  // namespace draw2d
