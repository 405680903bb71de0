/*
 * Makes pictures in memory and encodes them as PNG, JPEG and GIF byte streams, so tests need no
 * picture files of their own. PNG filters nothing and leaves the compression to zlib. Both JPEG
 * encoders share one writer that lays out the headers and asks a callback for the quantized blocks
 * of each 8 x 8 cell; the blocks are then Huffman-coded in order, each DC value relative to the
 * one before. GIF frames go through a small LZW coder and are cut into sub-blocks. The encoders
 * return bytes, which WriteBytes can put in a file.
 */
#include "support/test_pictures.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>

namespace test_support {

// Calls `colour` once for each pixel, row by row from the top, left to right within a row.
Picture MakePicture(unsigned width, unsigned height,
                    const std::function<Rgba8(unsigned x, unsigned y)>& colour) {
    // The width is widened to size_t before multiplying, so the pixel count is not computed in 32
    // bits on a 64-bit system.
    Picture picture{width, height, std::vector<Rgba8>(size_t{width} * height)};
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            picture.At(x, y) = colour(x, y);
        }
    }
    return picture;
}

Picture SolidPicture(unsigned width, unsigned height, Rgba8 colour) {
    return Picture{width, height, std::vector<Rgba8>(size_t{width} * height, colour)};
}

// Copies a bitmap pixel by pixel into the test's own form; a bitmap that is not OK gives an empty
// picture.
Picture PictureOf(const canvas::Bitmap& bitmap) {
    if (!bitmap.IsOk()) {
        return {};
    }
    return MakePicture(bitmap.Width(), bitmap.Height(), [&](unsigned x, unsigned y) {
        canvas::Argb argb = 0;
        bitmap.GetPixel(static_cast<int>(x), static_cast<int>(y), &argb);
        // Alpha sits in the top byte, then red, green and blue: 0x80FF0000 becomes red 255, green
        // 0, blue 0, alpha 128.
        return Rgba8{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                     static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
    });
}

namespace {

// Appends the low `bytes` bytes of the value, highest first: 0x1234 in 2 bytes gives 0x12, 0x34.
// Bits above that width are dropped.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// ----- PNG ----------------------------------------------------------------------------------

void PutPngChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    // The length counts the data alone, not the type or the checksum.
    PutBigEndian(out, static_cast<uint32_t>(data.size()), 4);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, hence the start taken after
    // the length was written.
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian(out, static_cast<uint32_t>(crc), 4);
}

// ----- JPEG ---------------------------------------------------------------------------------

// The position in the 8 x 8 block of each coefficient in the order a JPEG stores them.
constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The usual luminance and chrominance quantization tables at quality 50, in block order.
constexpr std::array<uint8_t, 64> kLumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Used for both colour difference components.
constexpr std::array<uint8_t, 64> kChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The usual Huffman tables: the number of codes of each length 1 to 16, then the symbols.
struct HuffmanSpec {
    // counts[n - 1] is the number of codes of n bits; their sum is the number of symbols.
    std::array<uint8_t, 16> counts;
    std::vector<uint8_t> symbols;
};

// DC symbols are bit counts from 0 to 11, the size of a difference between neighbouring DC values.
const HuffmanSpec kLumaDc = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanSpec kChromaDc = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
// An AC symbol holds the number of zeros before a coefficient in its high four bits and the
// coefficient's bit count in the low four. The counts add up to 162 symbols.
const HuffmanSpec kLumaAc = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffmanSpec kChromaAc = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// The code and its length for each symbol of a table.
struct HuffmanCodes {
    // Both arrays are indexed by symbol. A symbol the table does not list keeps length 0, and
    // writing it would put out no bits.
    std::array<uint16_t, 256> code{};
    std::array<uint8_t, 256> length{};

    // Codes of one length are consecutive numbers, and a 0 bit is appended on moving to the next
    // length. For kLumaDc symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110.
    explicit HuffmanCodes(const HuffmanSpec& spec) {
        uint16_t next = 0;
        size_t symbol = 0;
        for (int bits = 1; bits <= 16; ++bits) {
            for (int i = 0; i < spec.counts[bits - 1]; ++i, ++symbol) {
                code[spec.symbols[symbol]] = next++;
                length[spec.symbols[symbol]] = static_cast<uint8_t>(bits);
            }
            next = static_cast<uint16_t>(next << 1);
        }
    }
};

// Entropy-coded bits, with a 0 stuffed after every 0xFF byte.
class BitWriter {
  public:
    // Keeps a reference to the output and appends to it, so the vector must outlive the writer,
    // and nothing else may be appended until Finish has run.
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Writes the low `count` bits, highest first. A count of 0 writes nothing, which is what a
    // zero DC difference needs for its extra bits.
    void Put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<uint8_t>((byte_ << 1) | ((bits >> i) & 1));
            if (++filled_ == 8) {
                Emit();
            }
        }
    }
    // Pads the last byte with 1 bits.
    void Finish() {
        // Goes through Put, so a padded byte that comes out as 0xFF gets its stuffed 0 too. On a
        // byte boundary nothing is added.
        while (filled_ != 0) {
            Put(1, 1);
        }
    }

  private:
    void Emit() {
        out_.push_back(byte_);
        // 0xFF starts a marker in a JPEG stream; the 0 after it tells a decoder that this one is
        // data.
        if (byte_ == 0xFF) {
            out_.push_back(0);
        }
        byte_ = 0;
        filled_ = 0;
    }
    std::vector<uint8_t>& out_;
    uint8_t byte_ = 0;
    int filled_ = 0;
};

// What one colour component is coded with: its scaled divisors and its two code tables.
struct Component {
    std::array<uint8_t, 64> quant;  // block order
    HuffmanCodes dc, ac;
};

// Scales a quality-50 table. Quality 50 gives scale 100 and leaves it unchanged; 25 gives 200, so
// a divisor of 16 becomes 32; 75 gives 50, so 16 becomes 8.
std::array<uint8_t, 64> ScaledQuant(const std::array<uint8_t, 64>& base, int quality) {
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<uint8_t, 64> table{};
    for (size_t i = 0; i < 64; ++i) {
        // Adding 50 rounds to the nearest. The lower bound matters at quality 100, where the scale
        // is 0 and each divisor would otherwise be 0; the upper one keeps the entry within a byte.
        table[i] = static_cast<uint8_t>(std::clamp((base[i] * scale + 50) / 100, 1, 255));
    }
    return table;
}

// The number of bits in the magnitude: 0 for 0, 1 for 1 or -1, 3 for 5 or -5.
int Category(int value) {
    int magnitude = std::abs(value), bits = 0;
    while (magnitude != 0) {
        magnitude >>= 1;
        ++bits;
    }
    return bits;
}

// A coefficient's extra bits after its category: the value, or for a negative one the value
// minus one in that many bits.
uint32_t ExtraBits(int value, int category) {
    // With category 3, 5 is written as 101 and -5 as -5 + 8 - 1 = 2, or 010. A leading 0 bit
    // therefore marks a negative value.
    return static_cast<uint32_t>(value < 0 ? value + (1 << category) - 1 : value);
}

using Block = std::array<int, 64>;  // quantized coefficients in stored (zigzag) order

// The quantized DCT of 8 x 8 level-shifted samples (block order).
Block Transform(const std::array<float, 64>& samples, const std::array<uint8_t, 64>& quant) {
    // Computed on the first call and kept: entry x * 8 + u is the cosine for sample x and
    // frequency u.
    static const auto cosines = [] {
        std::array<float, 64> c{};
        for (int x = 0; x < 8; ++x) {
            for (int u = 0; u < 8; ++u) {
                c[x * 8 + u] =
                    static_cast<float>(std::cos((2 * x + 1) * u * std::numbers::pi / 16));
            }
        }
        return c;
    }();
    // The transform is split into rows and then columns, which takes 2 * 512 products instead of
    // the 4096 of a direct double sum.
    std::array<float, 64> rows{};  // rows transformed: rows[y * 8 + u]
    for (int y = 0; y < 8; ++y) {
        for (int u = 0; u < 8; ++u) {
            float sum = 0;
            for (int x = 0; x < 8; ++x) {
                sum += samples[y * 8 + x] * cosines[x * 8 + u];
            }
            rows[y * 8 + u] = sum;
        }
    }
    Block block{};
    for (int k = 0; k < 64; ++k) {
        // k is the stored position and kZigzag gives the place in the block: k = 2 maps to 8, so v
        // = 1 and u = 0.
        const int v = kZigzag[k] / 8, u = kZigzag[k] % 8;
        float sum = 0;
        for (int y = 0; y < 8; ++y) {
            sum += rows[y * 8 + u] * cosines[y * 8 + v];
        }
        // The zero frequencies carry a factor of 1 / sqrt(2). A block filled with s thus gets a DC
        // value of 8 * s before the division: black luma, -128, gives -1024, and a divisor of 16
        // makes it -64.
        const float cu = u == 0 ? std::numbers::sqrt2_v<float> / 2 : 1.0f;
        const float cv = v == 0 ? std::numbers::sqrt2_v<float> / 2 : 1.0f;
        block[k] = static_cast<int>(std::lround(sum * cu * cv / 4 / quant[kZigzag[k]]));
    }
    return block;
}

// Writes the DC value as a difference from the same component's previous block, then the other 63
// coefficients as runs of zeros each followed by a value. The caller keeps one previousDc for each
// component.
void EncodeBlock(BitWriter& bits, const Block& block, int& previousDc, const Component& c) {
    const int diff = block[0] - previousDc;
    previousDc = block[0];
    const int dcCategory = Category(diff);
    bits.Put(c.dc.code[dcCategory], c.dc.length[dcCategory]);
    bits.Put(ExtraBits(diff, dcCategory), dcCategory);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        if (block[k] == 0) {
            ++run;
            continue;
        }
        // A symbol has room for a run of at most 15, so each 0xF0 stands for 16 zeros. With 18
        // zeros before a 3, one 0xF0 goes out, then symbol 0x22: run 2, category 2.
        for (; run > 15; run -= 16) {
            bits.Put(c.ac.code[0xF0], c.ac.length[0xF0]);
        }
        const int category = Category(block[k]);
        const int symbol = (run << 4) | category;
        bits.Put(c.ac.code[symbol], c.ac.length[symbol]);
        bits.Put(ExtraBits(block[k], category), category);
        run = 0;
    }
    // Trailing zeros are covered by one symbol. If the last coefficient is not zero the block is
    // already complete, and an end symbol would be read as part of the next block.
    if (run > 0) {
        bits.Put(c.ac.code[0x00], c.ac.length[0x00]);  // end of block
    }
}

void PutSegment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& data) {
    out.push_back(0xFF);
    out.push_back(marker);
    // Unlike a PNG chunk, a JPEG segment counts its own two length bytes.
    PutBigEndian(out, static_cast<uint32_t>(data.size() + 2), 2);
    out.insert(out.end(), data.begin(), data.end());
}

// A baseline JPEG of three components at full resolution; `blocks(bx, by, out)` gives the
// quantized Y, Cb and Cr blocks of the 8 x 8 cell (bx, by).
std::vector<uint8_t> EncodeJpegBlocks(
    unsigned width, unsigned height, int quality,
    const std::function<void(unsigned bx, unsigned by, const Component* components,
                             std::array<Block, 3>& out)>& blocks) {
    // Y uses the luma tables; Cb and Cr have the same chroma tables.
    const Component components[3] = {
        {ScaledQuant(kLumaQuant, quality), HuffmanCodes(kLumaDc), HuffmanCodes(kLumaAc)},
        {ScaledQuant(kChromaQuant, quality), HuffmanCodes(kChromaDc), HuffmanCodes(kChromaAc)},
        {ScaledQuant(kChromaQuant, quality), HuffmanCodes(kChromaDc), HuffmanCodes(kChromaAc)}};
    std::vector<uint8_t> out = {0xFF, 0xD8};
    PutSegment(out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    std::vector<uint8_t> tables;
    // Two tables are enough, because components 1 and 2 have equal divisors and the frame header
    // points both at table 1.
    for (uint8_t id = 0; id < 2; ++id) {
        tables.push_back(id);
        // The file stores divisors in zigzag order, while `quant` is in block order.
        for (uint8_t position : kZigzag) {
            tables.push_back(components[id].quant[position]);
        }
    }
    PutSegment(out, 0xDB, tables);
    // Eight bits per sample. Height comes before width, and both must fit in 16 bits.
    std::vector<uint8_t> frame = {8};
    PutBigEndian(frame, height, 2);
    PutBigEndian(frame, width, 2);
    // Three components, each given as its id, sampling 1 x 1 (0x11) and quantization table: 0 for
    // Y, 1 for the other two.
    frame.insert(frame.end(), {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1});
    PutSegment(out, 0xC0, frame);
    std::vector<uint8_t> huffman;
    // The high four bits of an id tell DC (0) from AC (1), the low four are the table number. The
    // scan header below refers to the tables by these numbers.
    const std::pair<uint8_t, const HuffmanSpec*> specs[] = {
        {0x00, &kLumaDc}, {0x10, &kLumaAc}, {0x01, &kChromaDc}, {0x11, &kChromaAc}};
    for (const auto& [id, spec] : specs) {
        huffman.push_back(id);
        huffman.insert(huffman.end(), spec->counts.begin(), spec->counts.end());
        huffman.insert(huffman.end(), spec->symbols.begin(), spec->symbols.end());
    }
    PutSegment(out, 0xC4, huffman);
    PutSegment(out, 0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
    BitWriter bits(out);
    // DC prediction starts from 0 for each component and runs through the whole scan, as there are
    // no restart markers.
    int previousDc[3] = {0, 0, 0};
    std::array<Block, 3> cell{};
    // Rounds up so that a partial cell is still coded: a 40 x 30 picture has 5 columns and 4 rows
    // of cells. The order Y, Cb, Cr within a cell is the one the scan header names.
    for (unsigned by = 0; by < (height + 7) / 8; ++by) {
        for (unsigned bx = 0; bx < (width + 7) / 8; ++bx) {
            blocks(bx, by, components, cell);
            for (int i = 0; i < 3; ++i) {
                EncodeBlock(bits, cell[i], previousDc[i], components[i]);
            }
        }
    }
    // The last bits must be flushed before the end marker, which has to start on a byte boundary.
    bits.Finish();
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// The level-shifted Y, Cb and Cr samples of one colour.
std::array<float, 3> YCbCr(Rgba8 c) {
    // Only luma has 128 taken off. The colour differences already centre on 0, so a grey gives
    // values close to 0 for both.
    return {0.299f * c.r + 0.587f * c.g + 0.114f * c.b - 128,
            -0.168736f * c.r - 0.331264f * c.g + 0.5f * c.b,
            0.5f * c.r - 0.418688f * c.g - 0.081312f * c.b};
}

}  // namespace

// Each row is a filter byte followed by its pixels, and the rows are compressed as one stream.
// Without `withAlpha` the alpha values are left out of the file.
std::vector<uint8_t> EncodePng(const Picture& picture, bool withAlpha) {
    const size_t channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> raw;
    raw.reserve(picture.height * (1 + picture.width * channels));
    for (unsigned y = 0; y < picture.height; ++y) {
        raw.push_back(0);  // no filter
        for (unsigned x = 0; x < picture.width; ++x) {
            const Rgba8& p = picture.At(x, y);
            raw.insert(raw.end(), {p.r, p.g, p.b});
            if (withAlpha) {
                raw.push_back(p.a);
            }
        }
    }
    // compressBound gives the largest size the result can have. compress2 replaces it with the
    // real size, to which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    std::vector<uint8_t> header;
    PutBigEndian(header, picture.width, 4);
    PutBigEndian(header, picture.height, 4);
    // Eight bits per channel, colour type 6 with alpha or 2 without, then the standard compression
    // and filter methods and no interlacing.
    header.insert(header.end(), {8, static_cast<uint8_t>(withAlpha ? 6 : 2), 0, 0, 0});
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutPngChunk(out, "IHDR", header);
    PutPngChunk(out, "IDAT", packed);
    PutPngChunk(out, "IEND", {});
    return out;
}

// Converts each cell's pixels to Y, Cb and Cr and transforms them with the divisors the shared
// writer passes in. An empty picture has no cells, so the `width - 1` and `height - 1` below are
// not reached.
std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality) {
    return EncodeJpegBlocks(
        picture.width, picture.height, quality,
        [&](unsigned bx, unsigned by, const Component* components, std::array<Block, 3>& out) {
            std::array<std::array<float, 64>, 3> samples{};
            for (unsigned y = 0; y < 8; ++y) {
                for (unsigned x = 0; x < 8; ++x) {
                    // Cells past the edge repeat the last row and column.
                    const unsigned px = std::min(bx * 8 + x, picture.width - 1);
                    const unsigned py = std::min(by * 8 + y, picture.height - 1);
                    const std::array<float, 3> ycc = YCbCr(picture.At(px, py));
                    for (int i = 0; i < 3; ++i) {
                        samples[i][y * 8 + x] = ycc[i];
                    }
                }
            }
            for (int i = 0; i < 3; ++i) {
                out[i] = Transform(samples[i], components[i].quant);
            }
        });
}

std::vector<uint8_t> SolidJpeg(unsigned width, unsigned height, Rgba8 colour, int quality) {
    const std::array<float, 3> ycc = YCbCr(colour);
    std::array<Block, 3> cell{};
    bool made = false;
    return EncodeJpegBlocks(
        width, height, quality,
        [&](unsigned, unsigned, const Component* components, std::array<Block, 3>& out) {
            // The divisors arrive with the first callback, so the transform waits until then. All
            // cells are alike, so that one result serves the rest, and a large picture costs just
            // one cell's transform.
            if (!made) {
                for (int i = 0; i < 3; ++i) {
                    std::array<float, 64> samples;
                    samples.fill(ycc[i]);
                    cell[i] = Transform(samples, components[i].quant);
                }
                made = true;
            }
            out = cell;
        });
}

namespace {

// GIF's LZW code stream, least significant bit first, as the sub-blocks carry it.
class LzwWriter {
  public:
    // New bits go above the ones still waiting, and full bytes leave from the bottom. Code 4 and
    // then code 5, each 3 bits wide, leave 101100 waiting, which Finish writes as 0x2C.
    void Put(uint32_t code, int width) {
        bits_ |= uint64_t{code} << count_;
        for (count_ += width; count_ >= 8; count_ -= 8, bits_ >>= 8)
            bytes_.push_back(static_cast<uint8_t>(bits_ & 0xFF));
    }
    // Writes a last partial byte with zeros in its upper bits and moves the bytes out, so it is
    // called once, at the end.
    std::vector<uint8_t> Finish() {
        if (count_ > 0)
            bytes_.push_back(static_cast<uint8_t>(bits_ & 0xFF));
        count_ = 0;
        return std::move(bytes_);
    }

  private:
    std::vector<uint8_t> bytes_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

// One frame's pixels (2-bit indices) LZW-coded with a minimum code size of 2.
std::vector<uint8_t> LzwCode(unsigned width, unsigned height, const GifFrame& frame) {
    // Codes 0 to 3 are the four colours themselves, 4 and 5 are the control codes, and 6 is the
    // first free code for a longer string.
    constexpr uint32_t kClear = 4, kEnd = 5, kFirst = 6, kLimit = 4096;
    // The table as a tree: the code of each string followed by each of the four indices.
    std::vector<std::array<uint16_t, 4>> next(kLimit);
    uint32_t free = kFirst;
    int codeWidth = 3;
    LzwWriter out;
    // A code is written as wide as the decoder, one entry behind, reads it.
    auto put = [&](uint32_t code) {
        // The decoder learns each string one code later than this side. Once code 8 is assigned,
        // `free` is 9 and the decoder has got as far as 7, so the next code is the first with 4
        // bits.
        if (free > (1u << codeWidth) && codeWidth < 12)
            ++codeWidth;
        out.Put(code, codeWidth);
    };
    auto clear = [&]() {
        put(kClear);
        // The clear code itself still goes out at the old width; afterwards both sides start from
        // an empty table and 3 bits.
        for (auto& entry : next)
            entry.fill(0);
        free = kFirst;
        codeWidth = 3;
    };
    clear();
    int32_t current = -1;  // the code of the string matched so far
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // The mask keeps the index within the four colours, whatever the frame function
            // returns.
            const uint8_t index = frame(x, y) & 3;
            if (current < 0) {
                current = index;
                continue;
            }
            // 0 means that there is no longer string yet. It cannot be confused with a code, as
            // the strings stored here start at 6.
            const uint16_t longer = next[static_cast<size_t>(current)][index];
            if (longer != 0) {
                current = longer;
                continue;
            }
            // The longest known string goes out, that string plus this pixel becomes a new entry,
            // and matching starts again from the pixel alone.
            put(static_cast<uint32_t>(current));
            next[static_cast<size_t>(current)][index] = static_cast<uint16_t>(free++);
            current = index;
            // The table is cleared before codes could outgrow the 12 bits GIF allows. `current` is
            // a single colour at this point, so it stays valid in the new table.
            if (free == kLimit - 1)
                clear();
        }
    }
    // The string still being matched when the pixels run out; with no pixels there is none.
    if (current >= 0)
        put(static_cast<uint32_t>(current));
    put(kEnd);
    return out.Finish();
}

}  // namespace

std::vector<uint8_t> EncodeGif(unsigned width, unsigned height,
                               const std::vector<GifFrame>& frames) {
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores 16-bit numbers low byte first, so sizes must fit in 16 bits.
    auto put16 = [&](unsigned v) {
        g.push_back(static_cast<uint8_t>(v & 0xFF));
        g.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(width);
    put16(height);
    g.insert(g.end(), {0xF1, 0, 0});  // a global table of four colours
    // Indices 0 to 3 are red, green, blue and white.
    g.insert(g.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    for (const GifFrame& frame : frames) {
        // Each frame covers the whole picture from its top left corner. No control extension is
        // written, so the frames carry no delay or transparency.
        g.insert(g.end(), {0x2C, 0, 0, 0, 0});
        put16(width);
        put16(height);
        g.insert(g.end(), {0, 2});  // no local table; minimum code size
        const std::vector<uint8_t> data = LzwCode(width, height, frame);
        // A sub-block holds at most 255 bytes after its length byte: 600 bytes of codes are split
        // into 255, 255 and 90.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t length = std::min<size_t>(255, data.size() - at);
            g.push_back(static_cast<uint8_t>(length));
            g.insert(g.end(), data.begin() + static_cast<ptrdiff_t>(at),
                     data.begin() + static_cast<ptrdiff_t>(at + length));
        }
        // A sub-block of length 0 ends the frame's data.
        g.push_back(0);
    }
    g.push_back(0x3B);
    return g;
}

// Replaces an existing file. If the file cannot be opened the write does nothing, and the stream's
// failed state makes the result false.
bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check brings out write errors that buffering would otherwise hide until
    // the file closes.
    return static_cast<bool>(file.flush());
}

}  // namespace test_support
