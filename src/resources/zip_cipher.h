#pragma once

// The traditional PKWARE zip encryption (APPNOTE section 6.1): a stream cipher of three
// 32-bit keys driven by the password and the plain bytes. Each encrypted entry starts with a
// 12-byte header of random bytes (the last one a check byte), which primes the keys.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace resources {

constexpr size_t kEncryptionHeaderSize = 12;

class TraditionalCipher {
  public:
    explicit TraditionalCipher(std::string_view password);

    uint8_t DecryptByte(uint8_t c) {
        const uint8_t p = c ^ KeyStream();
        UpdateKeys(p);
        return p;
    }
    uint8_t EncryptByte(uint8_t p) {
        const uint8_t c = p ^ KeyStream();
        UpdateKeys(p);
        return c;
    }
    void Decrypt(uint8_t* data, size_t size);
    void Encrypt(uint8_t* data, size_t size);

  private:
    uint8_t KeyStream() const {
        const uint32_t t = (keys_[2] | 2) & 0xFFFF;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    void UpdateKeys(uint8_t p);

    uint32_t keys_[3];
};

}  // namespace resources
