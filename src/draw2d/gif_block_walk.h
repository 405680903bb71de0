#pragma once

// Walks a GIF's blocks as its bytes arrive, without decoding any pixel: where its first image
// ends (behind that image's last data sub-block), and whether the blocks are well formed up to
// the trailer. An animation shows as its first frame, and a decoder given the bytes up to the
// first image's end and a trailer decodes that frame alone (some keep every frame of the
// whole file decoded in memory); the rest of the file is only walked, never kept.

#include <cstddef>
#include <cstdint>

namespace draw2d {

class GifBlockWalk {
  public:
    // The next `size` bytes of the file (from its signature on).
    void Feed(const uint8_t* data, size_t size);

    // Bytes that are no GIF (a bad signature, an unknown block): nothing after them counts.
    bool Failed() const { return state_ == State::Failed; }
    // The trailer has been reached, every block before it whole.
    bool Ended() const { return state_ == State::Ended; }
    // The offset behind the first image's data; 0 until it has been seen.
    uint64_t FirstImageEnd() const { return firstImageEnd_; }

  private:
    enum class State {
        Header,           // signature, screen descriptor
        Skip,             // a colour table or a sub-block's data, then `afterSkip_`
        Block,            // the byte that says what comes next
        ExtensionLabel,   // behind an extension's introducer
        SubBlockSize,     // a sub-block's size byte (0 ends the sub-blocks)
        ImageDescriptor,  // position, size and flags of an image
        LzwSize,          // the image's minimum code size
        Ended,
        Failed,
    };

    State state_ = State::Header;
    State afterSkip_ = State::Block;
    bool inImage_ = false;  // the sub-blocks being walked are an image's data
    uint8_t header_[13] = {};
    unsigned headerBytes_ = 0;
    uint64_t skip_ = 0;  // bytes left to skip
    uint64_t offset_ = 0;
    uint64_t firstImageEnd_ = 0;
};

}  // namespace draw2d
