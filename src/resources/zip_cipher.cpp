/*
 * Derives three 32-bit keys from the password and transforms buffers in place. Every plain byte
 * advances the keys, in both directions, so bytes must pass exactly once and in stream order. Both
 * sides stay in step only when they start from the same password.
 */
#include "resources/zip_cipher.h"

#include <array>

namespace resources {

namespace {

// CRC-32 (reflected, polynomial 0xEDB88320) one byte at a time, as the cipher's key schedule
// uses it.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

inline uint32_t CrcByte(uint32_t crc, uint8_t b) {
    return kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

TraditionalCipher::TraditionalCipher(std::string_view password)
    : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
    for (char c : password)
        UpdateKeys(static_cast<uint8_t>(c));
}

// The order matters: key 1 takes the low byte of the key 0 just computed, and key 2 the top byte
// of the new key 1.
void TraditionalCipher::UpdateKeys(uint8_t p) {
    keys_[0] = CrcByte(keys_[0], p);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = CrcByte(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

void TraditionalCipher::Decrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        data[i] = DecryptByte(data[i]);
}

void TraditionalCipher::Encrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        data[i] = EncryptByte(data[i]);
}

}  // namespace resources
