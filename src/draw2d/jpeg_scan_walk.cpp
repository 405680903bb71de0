#include "draw2d/jpeg_scan_walk.h"

#include <array>
#include <new>
#include <vector>

namespace draw2d {

namespace {

// A Huffman table as DHT gives it: the number of codes of each length and their symbols.
struct HuffmanTable {
    bool defined = false;
    std::array<int32_t, 17> firstCode{};  // the first code of each length
    std::array<int32_t, 17> count{};      // codes of each length
    std::array<uint16_t, 17> firstIndex{};
    std::array<uint8_t, 256> symbols{};
};

struct Component {
    uint8_t id = 0, h = 1, v = 1, quant = 0;
    int32_t prediction = 0;      // the DC value of the component's last block
    std::vector<int16_t> means;  // per block of the frame's padded grid, when collected
};

// Bits of the coded data, most significant first, stuffed zero bytes removed; it runs dry at
// the first marker.
class BitReader {
  public:
    BitReader(const uint8_t* p, size_t n, size_t at) : p_(p), n_(n), at_(at) {}

    bool Bit(int& bit) {
        if (bits_ == 0 && !Fill())
            return false;
        --bits_;
        bit = (byte_ >> bits_) & 1;
        return true;
    }
    bool Bits(int count, int32_t& value) {
        value = 0;
        int bit = 0;
        for (int i = 0; i < count; ++i) {
            if (!Bit(bit))
                return false;
            value = (value << 1) | bit;
        }
        return true;
    }
    // Drops what is left of the current byte, as a restart marker or the scan's end does.
    void Align() { bits_ = 0; }
    // The position of the marker the data stops at (after Align).
    size_t At() const { return at_; }
    void Skip(size_t count) { at_ += count; }

  private:
    bool Fill() {
        if (at_ >= n_)
            return false;
        if (p_[at_] == 0xFF) {
            if (n_ - at_ < 2 || p_[at_ + 1] != 0x00)
                return false;  // a marker: the coded data has ended
            byte_ = 0xFF;
            at_ += 2;
        } else {
            byte_ = p_[at_++];
        }
        bits_ = 8;
        return true;
    }
    const uint8_t* p_;
    size_t n_, at_;
    uint8_t byte_ = 0;
    int bits_ = 0;
};

bool Decode(BitReader& reader, const HuffmanTable& table, int& symbol) {
    int32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        int bit = 0;
        if (!reader.Bit(bit))
            return false;
        code = (code << 1) | bit;
        if (code - table.firstCode[length] < table.count[length]) {
            symbol = table.symbols[table.firstIndex[length] + (code - table.firstCode[length])];
            return true;
        }
    }
    return false;  // no table holds this code
}

// One 8 x 8 block: a DC difference (into `dcDifference`), then AC run/size pairs up to the end
// of block.
bool WalkBlock(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac,
               int32_t& dcDifference) {
    int symbol = 0;
    if (!Decode(reader, dc, symbol) || symbol > 16 || !reader.Bits(symbol, dcDifference))
        return false;
    if (symbol != 0 && dcDifference < (int32_t{1} << (symbol - 1)))
        dcDifference -= (int32_t{1} << symbol) - 1;  // the negative half of the range
    int32_t skipped = 0;
    for (int k = 1; k < 64;) {
        if (!Decode(reader, ac, symbol))
            return false;
        const int run = symbol >> 4, size = symbol & 15;
        if (size == 0) {
            if (run != 15)
                return true;  // end of block
            k += 16;
            continue;
        }
        k += run;
        if (k > 63 || !reader.Bits(size, skipped))
            return false;
        ++k;
    }
    return true;
}

bool ReadHuffmanTables(const uint8_t* p, size_t length, std::array<HuffmanTable, 8>& tables) {
    size_t at = 0;
    while (at < length) {
        if (length - at < 17)
            return false;
        const uint8_t kind = p[at] >> 4, id = p[at] & 15;
        if (kind > 1 || id > 3)
            return false;
        HuffmanTable& table = tables[kind * 4 + id];
        table = HuffmanTable();
        size_t total = 0;
        int32_t code = 0;
        for (int l = 1; l <= 16; ++l) {
            table.count[l] = p[at + l];
            table.firstCode[l] = code;
            table.firstIndex[l] = static_cast<uint16_t>(total);
            total += p[at + l];
            code = (code + table.count[l]) << 1;
        }
        if (total > 256 || length - at - 17 < total)
            return false;
        for (size_t i = 0; i < total; ++i)
            table.symbols[i] = p[at + 17 + i];
        table.defined = true;
        at += 17 + total;
    }
    return true;
}

// What the walk collects when asked to: the frame and the mean of every block.
struct Frame {
    unsigned componentCount = 0, width = 0, height = 0, hMax = 1, vMax = 1;
    unsigned mcusX = 0, mcusY = 0;
    std::array<Component, 4> components;
    std::array<uint16_t, 4> dcQuant{};  // the DC step of each quantization table
};

// Walks every scan (see JpegScansComplete); with `collect`, also keeps each block's mean.
bool WalkScans(const uint8_t* p, size_t n, bool collect, Frame& frame) {
    std::array<HuffmanTable, 8> tables;  // DC 0..3, then AC 0..3
    std::array<Component, 4>& components = frame.components;
    unsigned& componentCount = frame.componentCount;
    unsigned &width = frame.width, &height = frame.height, &hMax = frame.hMax, &vMax = frame.vMax;
    unsigned restartInterval = 0;
    bool sequential = false;
    // Anything shorter than its start marker is no JPEG (and `n - at` below must not wrap).
    if (p == nullptr || n < 2 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    size_t at = 2;
    while (n - at >= 2 && p[at] == 0xFF) {
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        if (n - at < 4)
            return false;
        const size_t length = (size_t{p[at + 2]} << 8) | p[at + 3];
        if (length < 2 || length > n - at - 2)
            return false;
        const uint8_t* segment = p + at + 4;
        const size_t segmentLength = length - 2;
        if (marker == 0xC0 || marker == 0xC1) {
            if (segmentLength < 6)
                return false;
            height = (unsigned{segment[1]} << 8) | segment[2];
            width = (unsigned{segment[3]} << 8) | segment[4];
            componentCount = segment[5];
            if (componentCount == 0 || componentCount > 4 || segmentLength < 6 + 3 * componentCount)
                return false;
            for (unsigned i = 0; i < componentCount; ++i) {
                Component& c = components[i];
                c.id = segment[6 + 3 * i];
                c.h = segment[7 + 3 * i] >> 4;
                c.v = segment[7 + 3 * i] & 15;
                c.quant = segment[8 + 3 * i] & 3;
                if (c.h == 0 || c.h > 4 || c.v == 0 || c.v > 4)
                    return false;
                hMax = c.h > hMax ? c.h : hMax;
                vMax = c.v > vMax ? c.v : vMax;
            }
            sequential = height != 0 && width != 0;
            frame.mcusX = (width + 8 * hMax - 1) / (8 * hMax);
            frame.mcusY = (height + 8 * vMax - 1) / (8 * vMax);
            if (collect && sequential) {
                try {
                    for (unsigned i = 0; i < componentCount; ++i)
                        components[i].means.assign(
                            size_t{frame.mcusX} * components[i].h * frame.mcusY * components[i].v,
                            0);
                } catch (const std::bad_alloc&) {
                    return false;
                }
            }
        } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                    marker != 0xCC)) {
            return true;  // progressive, lossless or arithmetic: not walked
        } else if (marker == 0xC4) {
            if (!ReadHuffmanTables(segment, segmentLength, tables))
                return false;
        } else if (marker == 0xDB) {
            for (size_t q = 0; q < segmentLength;) {
                const bool wide = segment[q] >> 4;
                const size_t size = 1 + (wide ? 128 : 64);
                if (segmentLength - q < size)
                    return false;
                frame.dcQuant[segment[q] & 3] =
                    wide ? static_cast<uint16_t>((segment[q + 1] << 8) | segment[q + 2])
                         : segment[q + 1];
                q += size;
            }
        } else if (marker == 0xDD) {
            if (segmentLength < 2)
                return false;
            restartInterval = (unsigned{segment[0]} << 8) | segment[1];
        }
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        if (!sequential)
            return true;  // a scan before its frame, or a height given later: not walked
        const unsigned scanComponents = segmentLength >= 1 ? segment[0] : 0;
        if (scanComponents == 0 || scanComponents > 4 || segmentLength < 1 + 2 * scanComponents)
            return false;
        std::array<Component*, 4> inScan{};
        std::array<const HuffmanTable*, 4> dc{}, ac{};
        for (unsigned i = 0; i < scanComponents; ++i) {
            const uint8_t id = segment[1 + 2 * i], selectors = segment[2 + 2 * i];
            for (unsigned c = 0; c < componentCount; ++c)
                if (components[c].id == id)
                    inScan[i] = &components[c];
            dc[i] = &tables[(selectors >> 4) & 3];
            ac[i] = &tables[4 + (selectors & 3)];
            if (inScan[i] == nullptr || !dc[i]->defined || !ac[i]->defined)
                return false;
        }
        // MCUs of the scan: interleaved scans cover the frame in hMax x vMax units; a scan of
        // one component covers that component's own blocks one by one.
        uint64_t mcus = 0;
        if (scanComponents == 1) {
            const uint64_t w = (uint64_t{width} * inScan[0]->h + hMax - 1) / hMax;
            const uint64_t h = (uint64_t{height} * inScan[0]->v + vMax - 1) / vMax;
            mcus = ((w + 7) / 8) * ((h + 7) / 8);
        } else {
            mcus = uint64_t{frame.mcusX} * frame.mcusY;
        }
        // Blocks of a one-component scan in a row of the picture.
        const unsigned rowBlocks =
            static_cast<unsigned>(((uint64_t{width} * inScan[0]->h + hMax - 1) / hMax + 7) / 8);
        for (unsigned i = 0; i < scanComponents; ++i)
            inScan[i]->prediction = 0;
        BitReader reader(p, n, at);
        for (uint64_t mcu = 0; mcu < mcus; ++mcu) {
            if (restartInterval != 0 && mcu != 0 && mcu % restartInterval == 0) {
                reader.Align();
                const size_t r = reader.At();
                if (n - r < 2 || p[r] != 0xFF || p[r + 1] < 0xD0 || p[r + 1] > 0xD7)
                    return false;
                reader.Skip(2);
                for (unsigned i = 0; i < scanComponents; ++i)
                    inScan[i]->prediction = 0;
            }
            for (unsigned i = 0; i < scanComponents; ++i) {
                const unsigned blocks =
                    scanComponents == 1 ? 1u : unsigned{inScan[i]->h} * inScan[i]->v;
                Component& c = *inScan[i];
                for (unsigned b = 0; b < blocks; ++b) {
                    int32_t difference = 0;
                    if (!WalkBlock(reader, *dc[i], *ac[i], difference))
                        return false;
                    c.prediction += difference;
                    if (c.means.empty())
                        continue;
                    // The block's place in the component's grid of blocks.
                    uint64_t x = 0, y = 0;
                    if (scanComponents == 1) {
                        x = mcu % rowBlocks;
                        y = mcu / rowBlocks;
                    } else {
                        x = (mcu % frame.mcusX) * c.h + b % c.h;
                        y = (mcu / frame.mcusX) * c.v + b / c.h;
                    }
                    // The DC coefficient is 8 times the block's mean, level shifted.
                    const int32_t mean = c.prediction * frame.dcQuant[c.quant] / 8 + 128;
                    c.means[y * frame.mcusX * c.h + x] = static_cast<int16_t>(mean < 0     ? 0
                                                                              : mean > 255 ? 255
                                                                                           : mean);
                }
            }
        }
        // Past the padding bits, to the marker that ends the scan.
        reader.Align();
        at = reader.At();
        while (n - at >= 2 && !(p[at] == 0xFF && p[at + 1] != 0x00))
            ++at;
    }
    return false;
}

uint8_t Clamp(double value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5);
}

}  // namespace

bool JpegScansComplete(const uint8_t* p, size_t n) {
    Frame frame;
    return WalkScans(p, n, false, frame);
}

bool DecodeJpegAtEighth(const uint8_t* p, size_t n, unsigned& width, unsigned& height,
                        std::vector<uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    Frame frame;
    if (!WalkScans(p, n, true, frame) || (frame.componentCount != 1 && frame.componentCount != 3))
        return false;
    for (unsigned i = 0; i < frame.componentCount; ++i)
        if (frame.components[i].means.empty())
            return false;  // a picture that was not walked (progressive, arithmetic)
    const unsigned w = (frame.width + 7) / 8, h = (frame.height + 7) / 8;
    try {
        rgba.resize(size_t{w} * h * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The mean of component `c` over output pixel (x, y): subsampled components cover more.
    auto sample = [&](unsigned c, unsigned x, unsigned y) {
        const Component& k = frame.components[c];
        return k.means[size_t{y * k.v / frame.vMax} * frame.mcusX * k.h + x * k.h / frame.hMax];
    };
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* to = &rgba[(size_t{y} * w + x) * 4];
            const double luma = sample(0, x, y);
            if (frame.componentCount == 1) {
                to[0] = to[1] = to[2] = Clamp(luma);
            } else {  // YCbCr as JFIF defines it
                const double cb = sample(1, x, y) - 128.0, cr = sample(2, x, y) - 128.0;
                to[0] = Clamp(luma + 1.402 * cr);
                to[1] = Clamp(luma - 0.344136 * cb - 0.714136 * cr);
                to[2] = Clamp(luma + 1.772 * cb);
            }
            to[3] = 255;
        }
    }
    width = w;
    height = h;
    return true;
}

}  // namespace draw2d
