// The archive reader on archives of any bytes. Two shapes of input:
//   first byte even: the rest is the archive file itself;
//   first byte odd:  the rest is one entry's method, sizes, CRC and plain payload, which is
//                    encrypted here and wrapped into a well-formed archive, so the decoder
//                    meets every kind of broken deflate stream and lying size.
// Every name in the archive is read; a read must fail or return exactly `size` bytes, and no
// buffer may be held after a failed read.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "resources/zip_archive.h"
#include "resources/zip_cipher.h"
#include "resources/zip_reader.h"

namespace {

// The seed archives are encrypted with this made-up password.
constexpr const char* kPassword = "2718281";

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// A single-entry archive "Resource/e" around the given fields.
std::vector<uint8_t> Wrap(const uint8_t* data, size_t size) {
    if (size < 13)
        return {};
    const uint16_t method = data[0] & 1 ? 8 : 0;
    const uint16_t flags = data[0] & 2 ? 0 : 1;
    const uint32_t crc = Get32(data + 1);
    const uint32_t csize_field = Get32(data + 5);
    const uint32_t usize = Get32(data + 9);
    std::vector<uint8_t> encrypted(resources::kEncryptionHeaderSize, 0);
    encrypted.insert(encrypted.end(), data + 13, data + size);
    resources::TraditionalCipher(kPassword).Encrypt(encrypted.data(), encrypted.size());
    const uint8_t* raw = encrypted.data();
    const uint32_t raw_size = static_cast<uint32_t>(encrypted.size());
    // Mostly tell the truth about the compressed size; sometimes lie.
    const uint32_t csize = data[0] & 4 ? csize_field : raw_size;
    const std::string name = "Resource/e";
    std::vector<uint8_t> z;
    Put32(z, 0x04034b50);
    Put16(z, 20);
    Put16(z, flags);
    Put16(z, method);
    Put32(z, 0);
    Put32(z, crc);
    Put32(z, csize);
    Put32(z, usize);
    Put16(z, static_cast<uint32_t>(name.size()));
    Put16(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    z.insert(z.end(), raw, raw + raw_size);
    const uint32_t central = static_cast<uint32_t>(z.size());
    Put32(z, 0x02014b50);
    Put16(z, 20);
    Put16(z, 20);
    Put16(z, flags);
    Put16(z, method);
    Put32(z, 0);
    Put32(z, crc);
    Put32(z, csize);
    Put32(z, usize);
    Put16(z, static_cast<uint32_t>(name.size()));
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, 0);
    Put32(z, 0);
    Put32(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    const uint32_t central_size = static_cast<uint32_t>(z.size()) - central;
    Put32(z, 0x06054b50);
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, 1);
    Put16(z, 1);
    Put32(z, central_size);
    Put32(z, central);
    Put16(z, 0);
    return z;
}

// Names of the archive's first entries, as the structure reader lists them.
std::vector<std::string> Names(const char* path) {
    std::vector<std::string> names;
    std::unique_ptr<resources::ZipArchive> z = resources::ZipArchive::Open(std::fopen(path, "rb"));
    if (z == nullptr)
        return names;
    for (bool more = z->GoToFirstEntry(); more && names.size() < 16; more = z->GoToNextEntry())
        names.push_back(z->CurrentEntry()->name);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const int fd = memfd_create("archive", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);

    const std::vector<uint8_t> archive =
        data[0] & 1 ? Wrap(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, archive.data(), archive.size(), 0) != static_cast<ssize_t>(archive.size())) {
        return 0;
    }

    std::vector<std::string> names = Names(path.c_str());
    names.push_back("Resource/e");
    names.push_back("resource/LOGO.png");

    WorkSpace::ZipReader reader;
    reader.Open(path, kPassword);
    for (const std::string& name : names) {
        uint32_t got = 0xFFFFFFFF;
        const uint8_t* bytes = reader.ReadEntry(name, got);
        if (bytes == nullptr) {
            if (reader.HoldsEntry())
                __builtin_trap();
            continue;
        }
        // Touch every byte, so a short buffer shows under the address sanitizer.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < got; ++i)
            sum = sum + bytes[i];
        reader.FreeEntry();
    }
    return 0;
}
