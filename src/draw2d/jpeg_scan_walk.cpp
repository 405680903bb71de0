#include "draw2d/jpeg_scan_walk.h"

#include "draw2d/picture_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <new>
#include <numbers>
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
    bool seen = false;              // has been in a scan: its quantization table is latched
    int32_t prediction = 0;         // the DC value of the component's last block
    unsigned blocksWide = 0;        // of the frame's padded grid of this component's blocks
    unsigned size = 0;              // collected: N, its samples per block and direction
    std::array<uint16_t, 64> q{};   // its quantization table (zigzag order), latched
    std::vector<uint64_t> nonzero;  // progressive: per block, the AC coefficients not zero
    std::vector<int16_t> low;       // progressive, collected: per block the N x N lowest
    std::vector<uint8_t> plane;     // collected: its samples, blocksWide * N wide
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

// The natural (row-major) place of each coefficient in zigzag order.
constexpr uint8_t kNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A value of `size` bits as JPEG codes it: the lower half of the range is negative.
int32_t Extend(int32_t bits, int size) {
    return size != 0 && bits < (int32_t{1} << (size - 1)) ? bits - (int32_t{1} << size) + 1 : bits;
}

// One 8 x 8 block of a sequential scan: a DC difference (into `dcDifference`), then AC
// run/size pairs up to the end of block, their values into `block` (zigzag order) if given.
bool WalkBlock(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac,
               int32_t& dcDifference, int32_t* block) {
    int symbol = 0;
    if (!Decode(reader, dc, symbol) || symbol > 16 || !reader.Bits(symbol, dcDifference))
        return false;
    dcDifference = Extend(dcDifference, symbol);
    int32_t bits = 0;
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
        if (k > 63 || !reader.Bits(size, bits))
            return false;
        if (block != nullptr)
            block[k] = Extend(bits, size);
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

// What the walk collects when asked to: the frame and its samples at 1/d scale.
struct Frame {
    unsigned componentCount = 0, width = 0, height = 0, hMax = 1, vMax = 1;
    unsigned mcusX = 0, mcusY = 0;
    bool progressive = false;
    unsigned scale = 0;  // the samples per block and direction at 1/d scale (8 / d); 0: none kept
    std::array<Component, 4> components;
    std::array<std::array<uint16_t, 64>, 4> quant{};  // the tables as last defined
    std::array<bool, 4> quantDefined{};
};

// The N-point inverse DCT's factors: C(u) / 2 * cos((2x + 1) u pi / 2N), so that the N x N
// lowest coefficients of a block give its samples at 1/(8 / N) scale, each the mean of the
// pixels it stands for (N = 1: the DC value alone).
struct IdctFactors {
    explicit IdctFactors(unsigned n) {
        for (unsigned x = 0; x < n; ++x)
            for (unsigned u = 0; u < n; ++u)
                at[x][u] =
                    static_cast<float>((u == 0 ? std::sqrt(0.5) : 1.0) / 2 *
                                       std::cos((2.0 * x + 1) * u * std::numbers::pi / (2.0 * n)));
    }
    float at[8][8] = {};
};

// The N x N samples of a block from its lowest coefficients `low` (row-major, N x N,
// dequantized), level shifted and clamped, into `out` rows of `stride` bytes.
void ReducedIdct(const float* low, unsigned n, uint8_t* out, size_t stride) {
    static const IdctFactors kFactors[4] = {IdctFactors(1), IdctFactors(2), IdctFactors(4),
                                            IdctFactors(8)};
    const IdctFactors& f = kFactors[n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3];
    float rows[8][8];  // [v][x]
    for (unsigned v = 0; v < n; ++v) {
        for (unsigned x = 0; x < n; ++x) {
            float sum = 0.0f;
            for (unsigned u = 0; u < n; ++u)
                sum += f.at[x][u] * low[v * n + u];
            rows[v][x] = sum;
        }
    }
    for (unsigned y = 0; y < n; ++y) {
        for (unsigned x = 0; x < n; ++x) {
            float sum = 128.0f;
            for (unsigned v = 0; v < n; ++v)
                sum += f.at[y][v] * rows[v][x];
            out[y * stride + x] = static_cast<uint8_t>(sum < 0 ? 0 : sum > 255 ? 255 : sum + 0.5f);
        }
    }
}

// Where zigzag coefficient k is among a block's N x N lowest (row-major), or -1.
int LowPlace(unsigned k, unsigned n) {
    const unsigned row = kNatural[k] / 8, column = kNatural[k] % 8;
    return row < n && column < n ? static_cast<int>(row * n + column) : -1;
}

// The zigzag indices of a block's N x N lowest coefficients and their row-major places.
struct LowOrder {
    explicit LowOrder(unsigned n) {
        for (unsigned k = 0; k < 64; ++k) {
            if (const int at = LowPlace(k, n); at >= 0) {
                zigzag[count] = static_cast<uint8_t>(k);
                place[count++] = static_cast<uint8_t>(at);
            }
        }
    }
    unsigned count = 0;
    uint8_t zigzag[64] = {}, place[64] = {};
};

// The N x N lowest coefficients of a block, dequantized, row-major; `coefficient(k)` gives
// zigzag coefficient k.
template <typename Coefficient>
void LowCoefficients(Coefficient coefficient, const std::array<uint16_t, 64>& q, unsigned n,
                     float* low) {
    static const LowOrder kOrders[4] = {LowOrder(1), LowOrder(2), LowOrder(4), LowOrder(8)};
    const LowOrder& order = kOrders[n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3];
    for (unsigned i = 0; i < order.count; ++i) {
        const unsigned k = order.zigzag[i];
        low[order.place[i]] = static_cast<float>(coefficient(k)) * q[k];
    }
}

// Adds a DC difference to a prediction; hostile data may run it beyond any real value, where
// it wraps as decoders' integers do (never undefined).
int32_t Predict(int32_t prediction, int32_t difference) {
    return static_cast<int32_t>(static_cast<uint32_t>(prediction) +
                                static_cast<uint32_t>(difference));
}

// A progressive JPEG keeps every coefficient of the picture until its last scan; a decoder
// bounds that memory (libjpeg's 128 bytes a block, within the 256 MiB the Linux decoder
// allows it), and so does the walk.
constexpr uint64_t kMaxProgressiveBlocks = (uint64_t{256} << 20) / 128;

// The blocks of one scan component: its place in the component's padded grid, given the MCU
// and the block within it.
struct BlockPlace {
    uint64_t x, y;
};

// One block of a progressive scan (Ss..Se of successive approximation Ah, Al) for component
// `c` at `index` of its grid; `eobRun` carries the end-of-band run across blocks.
bool WalkProgressiveBlock(BitReader& reader, const HuffmanTable* dc, const HuffmanTable* ac,
                          unsigned ss, unsigned se, unsigned ah, unsigned al, Component& c,
                          size_t index, uint32_t& eobRun) {
    uint64_t& nonzero = c.nonzero[index];
    int16_t* low = c.size != 0 ? &c.low[index * c.size * c.size] : nullptr;
    // Where zigzag coefficient k is kept (-1: not among the lowest).
    auto keptAt = [&](unsigned k) { return LowPlace(k, c.size); };
    if (ss == 0) {  // DC: its first bits, or one more bit of it
        if (ah == 0) {
            int symbol = 0;
            int32_t difference = 0;
            if (!Decode(reader, *dc, symbol) || symbol > 16 || !reader.Bits(symbol, difference))
                return false;
            c.prediction = Predict(c.prediction, Extend(difference, symbol));
            if (low != nullptr)
                low[0] = static_cast<int16_t>(int64_t{c.prediction} * (1 << al));
        } else {
            int bit = 0;
            if (!reader.Bit(bit))
                return false;
            if (low != nullptr && bit)
                low[0] = static_cast<int16_t>(low[0] | (1 << al));
        }
        return true;
    }
    if (ah == 0) {  // AC, first bits
        if (eobRun > 0) {
            --eobRun;
            return true;
        }
        for (unsigned k = ss; k <= se; ++k) {
            int symbol = 0;
            if (!Decode(reader, *ac, symbol))
                return false;
            const int run = symbol >> 4, size = symbol & 15;
            if (size == 0) {
                if (run == 15) {
                    k += 15;
                    continue;
                }
                int32_t extra = 0;
                if (!reader.Bits(run, extra))
                    return false;
                eobRun = (uint32_t{1} << run) + static_cast<uint32_t>(extra) - 1;
                return true;
            }
            k += static_cast<unsigned>(run);
            int32_t bits = 0;
            if (k > 63 || !reader.Bits(size, bits))
                return false;
            nonzero |= uint64_t{1} << k;
            if (const int at = low != nullptr ? keptAt(k) : -1; at >= 0)
                low[at] = static_cast<int16_t>(Extend(bits, size) * (1 << al));
        }
        return true;
    }
    // AC refinement: one more bit of every coefficient already not zero, and new coefficients
    // of magnitude 1 << al among the zero ones.
    const int32_t p1 = 1 << al;
    auto refine = [&](unsigned k) {
        int bit = 0;
        if (!reader.Bit(bit))
            return false;
        if (const int at = low != nullptr ? keptAt(k) : -1; at >= 0 && bit && (low[at] & p1) == 0)
            low[at] = static_cast<int16_t>(low[at] + (low[at] >= 0 ? p1 : -p1));
        return true;
    };
    unsigned k = ss;
    if (eobRun == 0) {
        for (; k <= se; ++k) {
            int symbol = 0;
            if (!Decode(reader, *ac, symbol))
                return false;
            int run = symbol >> 4;
            const int size = symbol & 15;
            int32_t value = 0;
            if (size != 0) {
                int bit = 0;
                if (size != 1 || !reader.Bit(bit))
                    return false;  // a refinement codes magnitude 1 only
                value = bit ? p1 : -p1;
            } else if (run != 15) {
                int32_t extra = 0;
                if (!reader.Bits(run, extra))
                    return false;
                eobRun = (uint32_t{1} << run) + static_cast<uint32_t>(extra);
                break;
            }
            // Past `run` zero coefficients (refining those not zero on the way) to the place of
            // the new one.
            for (; k <= se; ++k) {
                if (nonzero & (uint64_t{1} << k)) {
                    if (!refine(k))
                        return false;
                } else if (run-- == 0) {
                    break;
                }
            }
            if (value != 0) {
                if (k > 63)
                    return false;
                nonzero |= uint64_t{1} << k;
                if (const int at = low != nullptr ? keptAt(k) : -1; at >= 0)
                    low[at] = static_cast<int16_t>(value);
            }
        }
    }
    if (eobRun > 0) {
        for (; k <= se; ++k)
            if ((nonzero & (uint64_t{1} << k)) && !refine(k))
                return false;
        --eobRun;
    }
    return true;
}

// Walks every scan (see JpegScansComplete); with `scale` N (1, 2 or 4), also keeps the
// picture's samples at 1/(8 / N) scale.
bool WalkScans(const uint8_t* p, size_t n, unsigned scale, Frame& frame) {
    std::array<HuffmanTable, 8> tables;  // DC 0..3, then AC 0..3
    std::array<Component, 4>& components = frame.components;
    unsigned& componentCount = frame.componentCount;
    unsigned &width = frame.width, &height = frame.height, &hMax = frame.hMax, &vMax = frame.vMax;
    unsigned restartInterval = 0;
    bool walked = false;  // a frame whose scans are walked has been read
    unsigned frames = 0;  // frame headers read
    unsigned scans = 0;   // scans walked
    frame.scale = scale;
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
            return scans != 0;  // an end before any scan: a picture without an image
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
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // One frame per picture: a second one is a damaged file to every decoder (and its
            // size would be another than the header's that the caller judged).
            if (segmentLength < 6 || frames++ != 0)
                return false;
            frame.progressive = marker == 0xC2;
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
            walked = height != 0 && width != 0;
            frame.mcusX = (width + 8 * hMax - 1) / (8 * hMax);
            frame.mcusY = (height + 8 * vMax - 1) / (8 * vMax);
            uint64_t blocks = 0;
            for (unsigned i = 0; i < componentCount; ++i)
                blocks += uint64_t{frame.mcusX} * components[i].h * frame.mcusY * components[i].v;
            if (walked && frame.progressive && blocks > kMaxProgressiveBlocks)
                return false;  // more than a decoder may keep
            const uint64_t reducedPixels = scale == 0 ? 0
                                                      : ((uint64_t{width} * scale + 7) / 8) *
                                                            ((uint64_t{height} * scale + 7) / 8);
            if (reducedPixels > kMaxDecodedPixels)
                return false;  // more pixels at that scale than any picture may decode into
            if (walked && (scale != 0 || frame.progressive)) {
                try {
                    for (unsigned i = 0; i < componentCount; ++i) {
                        Component& c = components[i];
                        c.blocksWide = frame.mcusX * c.h;
                        const size_t count = size_t{c.blocksWide} * frame.mcusY * c.v;
                        // A subsampled component is decoded at a larger scale where that brings
                        // it to the picture's (as libjpeg does), instead of being stretched.
                        c.size = scale;
                        while (c.size != 0 && c.size < 8 &&
                               (hMax * scale) % (c.h * c.size * 2) == 0 &&
                               (vMax * scale) % (c.v * c.size * 2) == 0)
                            c.size *= 2;
                        if (frame.progressive)
                            c.nonzero.assign(count, 0);
                        if (frame.progressive && scale != 0)
                            c.low.assign(count * c.size * c.size, 0);
                        if (scale != 0)
                            c.plane.assign(count * c.size * c.size, 0);
                    }
                } catch (const std::bad_alloc&) {
                    return false;
                }
            }
        } else if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                    marker != 0xCC)) {
            return true;  // lossless, hierarchical or arithmetic: not walked
        } else if (marker == 0xC4) {
            if (!ReadHuffmanTables(segment, segmentLength, tables))
                return false;
        } else if (marker == 0xDB) {
            for (size_t q = 0; q < segmentLength;) {
                const bool wide = segment[q] >> 4;
                const size_t size = 1 + (wide ? 128 : 64);
                if (segmentLength - q < size)
                    return false;
                std::array<uint16_t, 64>& table = frame.quant[segment[q] & 3];
                for (size_t k = 0; k < 64; ++k)
                    table[k] = wide ? static_cast<uint16_t>((segment[q + 1 + 2 * k] << 8) |
                                                            segment[q + 2 + 2 * k])
                                    : segment[q + 1 + k];
                frame.quantDefined[segment[q] & 3] = true;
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
        if (!walked)
            return true;  // a scan before its frame, or a height given later: not walked
        const unsigned scanComponents = segmentLength >= 1 ? segment[0] : 0;
        if (scanComponents == 0 || scanComponents > 4 || segmentLength < 4 + 2 * scanComponents)
            return false;
        // Spectral selection and successive approximation (progressive scans only).
        const uint8_t* tail = segment + 1 + 2 * scanComponents;
        const unsigned ss = tail[0], se = tail[1], ah = tail[2] >> 4, al = tail[2] & 15;
        if (frame.progressive && (ss > se || se > 63 || (ss == 0 && se != 0) ||
                                  (ss != 0 && scanComponents != 1) || al > 13))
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
            // A progressive scan needs only the tables it reads.
            const bool needsDc = !frame.progressive || (ss == 0 && ah == 0);
            const bool needsAc = !frame.progressive || ss != 0;
            if (inScan[i] == nullptr || (needsDc && !dc[i]->defined) ||
                (needsAc && !ac[i]->defined))
                return false;
            if (!frame.quantDefined[inScan[i]->quant])
                return false;  // no decoder can dequantize it
            if (!inScan[i]->seen) {
                inScan[i]->seen = true;
                inScan[i]->q = frame.quant[inScan[i]->quant];
            }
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
        uint32_t eobRun = 0;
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
                eobRun = 0;
            }
            for (unsigned i = 0; i < scanComponents; ++i) {
                const unsigned blocks =
                    scanComponents == 1 ? 1u : unsigned{inScan[i]->h} * inScan[i]->v;
                Component& c = *inScan[i];
                for (unsigned b = 0; b < blocks; ++b) {
                    // The block's place in the component's grid of blocks.
                    uint64_t x = 0, y = 0;
                    if (scanComponents == 1) {
                        x = mcu % rowBlocks;
                        y = mcu / rowBlocks;
                    } else {
                        x = (mcu % frame.mcusX) * c.h + b % c.h;
                        y = (mcu / frame.mcusX) * c.v + b / c.h;
                    }
                    const size_t index = static_cast<size_t>(y * c.blocksWide + x);
                    if (frame.progressive) {
                        if (!WalkProgressiveBlock(reader, dc[i], ac[i], ss, se, ah, al, c, index,
                                                  eobRun))
                            return false;
                        continue;
                    }
                    int32_t block[64];  // zigzag; only the DC value at 1/8
                    if (c.size > 1)
                        std::fill(std::begin(block), std::end(block), 0);
                    int32_t difference = 0;
                    if (!WalkBlock(reader, *dc[i], *ac[i], difference,
                                   c.size > 1 ? block : nullptr))
                        return false;
                    c.prediction = Predict(c.prediction, difference);
                    if (scale == 0)
                        continue;
                    block[0] = c.prediction;
                    float low[64];
                    LowCoefficients([&](unsigned k) { return block[k]; }, c.q, c.size, low);
                    ReducedIdct(
                        low, c.size,
                        &c.plane[(static_cast<size_t>(y) * c.size * c.blocksWide + x) * c.size],
                        size_t{c.blocksWide} * c.size);
                }
            }
        }
        ++scans;
        // Past the padding bits, to the marker that ends the scan.
        reader.Align();
        at = reader.At();
        while (n - at >= 2 && !(p[at] == 0xFF && p[at + 1] != 0x00))
            ++at;
    }
    return false;
}

// A progressive picture's samples, from the coefficients its scans left.
void ProgressivePlanes(Frame& frame) {
    for (unsigned i = 0; i < frame.componentCount; ++i) {
        Component& c = frame.components[i];
        const unsigned n = c.size;
        const size_t blocks = c.nonzero.size();
        const size_t stride = size_t{c.blocksWide} * n;
        for (size_t index = 0; index < blocks; ++index) {
            const int16_t* kept = &c.low[index * n * n];
            float low[64];
            LowCoefficients([&](unsigned k) { return kept[LowPlace(k, n)]; }, c.q, n, low);
            const size_t x = index % c.blocksWide, y = index / c.blocksWide;
            ReducedIdct(low, n, &c.plane[y * n * stride + x * n], stride);
        }
    }
}

uint8_t Clamp(float value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5f);
}

}  // namespace

bool JpegScansComplete(const uint8_t* p, size_t n) {
    Frame frame;
    return WalkScans(p, n, 0, frame);
}

bool DecodeJpegReduced(const uint8_t* p, size_t n, unsigned denominator, unsigned& width,
                       unsigned& height, std::vector<uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    if (denominator != 2 && denominator != 4 && denominator != 8)
        return false;
    const unsigned scale = 8 / denominator;
    Frame frame;
    if (!WalkScans(p, n, scale, frame) || (frame.componentCount != 1 && frame.componentCount != 3))
        return false;
    for (unsigned i = 0; i < frame.componentCount; ++i)
        if (frame.components[i].plane.empty() || !frame.components[i].seen)
            return false;  // a picture that was not walked, or a component no scan holds
    if (frame.progressive)
        ProgressivePlanes(frame);
    const unsigned w = (frame.width + denominator - 1) / denominator;
    const unsigned h = (frame.height + denominator - 1) / denominator;
    try {
        rgba.resize(size_t{w} * h * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each component's samples over a row of output pixels: subsampled components cover more.
    // One of half the width (4:2:2) is widened as libjpeg's fancy upsampling does, each output
    // pixel three quarters its own sample and a quarter its nearer neighbour's.
    struct Line {
        std::vector<uint32_t> columns;  // the sample under each output pixel
        bool fancy = false;
        unsigned last = 0;  // the last sample of a row
        std::vector<uint8_t> samples;
    };
    std::array<Line, 3> lines;
    try {
        for (unsigned c = 0; c < frame.componentCount; ++c) {
            const Component& k = frame.components[c];
            Line& line = lines[c];
            line.fancy = k.size > 1 && k.h * k.size * 2 == frame.hMax * scale &&
                         k.v * k.size == frame.vMax * scale;
            line.last =
                static_cast<unsigned>((uint64_t{frame.width} * k.h * k.size + frame.hMax * 8 - 1) /
                                      (frame.hMax * 8)) -
                1;
            line.columns.resize(w);
            for (unsigned x = 0; x < w; ++x)
                line.columns[x] =
                    static_cast<uint32_t>(uint64_t{x} * k.h * k.size / (frame.hMax * scale));
            line.samples.resize(w);
        }
    } catch (const std::bad_alloc&) {
        rgba.clear();
        return false;
    }
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned c = 0; c < frame.componentCount; ++c) {
            const Component& k = frame.components[c];
            Line& line = lines[c];
            const uint64_t row = uint64_t{y} * k.v * k.size / (frame.vMax * scale);
            const uint8_t* samples = &k.plane[static_cast<size_t>(row * k.blocksWide * k.size)];
            for (unsigned x = 0; x < w; ++x) {
                if (!line.fancy) {
                    line.samples[x] = samples[line.columns[x]];
                    continue;
                }
                const unsigned own = x / 2;
                if (x % 2 == 0)
                    line.samples[x] = static_cast<uint8_t>(
                        own == 0 ? samples[0] : (samples[own] * 3 + samples[own - 1] + 1) >> 2);
                else
                    line.samples[x] = static_cast<uint8_t>(
                        own >= line.last ? samples[own]
                                         : (samples[own] * 3 + samples[own + 1] + 2) >> 2);
            }
        }
        uint8_t* to = &rgba[size_t{y} * w * 4];
        for (unsigned x = 0; x < w; ++x, to += 4) {
            const float luma = lines[0].samples[x];
            if (frame.componentCount == 1) {
                to[0] = to[1] = to[2] = lines[0].samples[x];
            } else {  // YCbCr as JFIF defines it
                const float cb = lines[1].samples[x] - 128.0f, cr = lines[2].samples[x] - 128.0f;
                to[0] = Clamp(luma + 1.402f * cr);
                to[1] = Clamp(luma - 0.344136f * cb - 0.714136f * cr);
                to[2] = Clamp(luma + 1.772f * cb);
            }
            to[3] = 255;
        }
    }
    width = w;
    height = h;
    return true;
}

}  // namespace draw2d
