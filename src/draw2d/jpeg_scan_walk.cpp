#include "draw2d/jpeg_scan_walk.h"

#include <array>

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
    uint8_t id = 0, h = 1, v = 1;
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
    bool Bits(int count) {
        int bit = 0;
        for (int i = 0; i < count; ++i)
            if (!Bit(bit))
                return false;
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

// One 8 x 8 block: a DC difference, then AC run/size pairs up to the end of block.
bool WalkBlock(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac) {
    int symbol = 0;
    if (!Decode(reader, dc, symbol) || symbol > 16 || !reader.Bits(symbol))
        return false;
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
        if (k > 63 || !reader.Bits(size))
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

}  // namespace

bool JpegScansComplete(const uint8_t* p, size_t n) {
    std::array<HuffmanTable, 8> tables;  // DC 0..3, then AC 0..3
    std::array<Component, 4> components;
    unsigned componentCount = 0, width = 0, height = 0, hMax = 1, vMax = 1;
    unsigned restartInterval = 0;
    bool sequential = false;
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
                if (c.h == 0 || c.h > 4 || c.v == 0 || c.v > 4)
                    return false;
                hMax = c.h > hMax ? c.h : hMax;
                vMax = c.v > vMax ? c.v : vMax;
            }
            sequential = height != 0 && width != 0;
        } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                    marker != 0xCC)) {
            return true;  // progressive, lossless or arithmetic: not walked
        } else if (marker == 0xC4) {
            if (!ReadHuffmanTables(segment, segmentLength, tables))
                return false;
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
        std::array<const Component*, 4> inScan{};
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
            mcus = ((width + 8 * hMax - 1) / (8 * hMax)) *
                   uint64_t{(height + 8 * vMax - 1) / (8 * vMax)};
        }
        BitReader reader(p, n, at);
        for (uint64_t mcu = 0; mcu < mcus; ++mcu) {
            if (restartInterval != 0 && mcu != 0 && mcu % restartInterval == 0) {
                reader.Align();
                const size_t r = reader.At();
                if (n - r < 2 || p[r] != 0xFF || p[r + 1] < 0xD0 || p[r + 1] > 0xD7)
                    return false;
                reader.Skip(2);
            }
            for (unsigned i = 0; i < scanComponents; ++i) {
                const unsigned blocks =
                    scanComponents == 1 ? 1u : unsigned{inScan[i]->h} * inScan[i]->v;
                for (unsigned b = 0; b < blocks; ++b)
                    if (!WalkBlock(reader, *dc[i], *ac[i]))
                        return false;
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

}  // namespace draw2d
