// packer: builds the resource archive. Every input file becomes one entry named
// <prefix><file name>, deflated (or stored when deflating does not make it smaller) and
// encrypted with the traditional PKWARE cipher under the password read from a file, so the
// password never shows on a command line or in build logs.
//
//   packer --password-file FILE --output ARCHIVE [--prefix Resource/] FILE...

#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "resources/zip_cipher.h"

namespace {

namespace fs = std::filesystem;

bool ReadFile(const fs::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool ReadPassword(const fs::path& path, std::string& password) {
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::getline(in, password))
        return false;
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n')) {
        password.pop_back();
    }
    return !password.empty();
}

// Raw deflate (no zlib header), as zip entries hold it.
bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream s{};
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return false;
    }
    out.resize(deflateBound(&s, in.size()));
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return rc == Z_STREAM_END;
}

// SOURCE_DATE_EPOCH, when set to a number: a reproducible build was asked for.
std::optional<std::time_t> SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < 0)
        return std::nullopt;
    return static_cast<std::time_t>(value);
}

void SetDate(const fs::path& path, zip_fileinfo& info) {
    struct stat st {};
    std::time_t t = 0;
    if (stat(path.c_str(), &st) == 0)
        t = st.st_mtime;
    // A reproducible build dates no entry later than its source's date (a fresh checkout's
    // files are all as new as the checkout).
    if (const std::optional<std::time_t> epoch = SourceDateEpoch(); epoch && t > *epoch)
        t = *epoch;
    std::tm tm{};
    gmtime_r(&t, &tm);
    info.tmz_date.tm_sec = tm.tm_sec;
    info.tmz_date.tm_min = tm.tm_min;
    info.tmz_date.tm_hour = tm.tm_hour;
    info.tmz_date.tm_mday = tm.tm_mday;
    info.tmz_date.tm_mon = tm.tm_mon;
    info.tmz_date.tm_year = tm.tm_year + 1900;
}

bool AddEntry(zipFile zip, const std::string& name, const fs::path& source,
              const std::string& password, std::mt19937& random) {
    std::vector<uint8_t> data;
    if (!ReadFile(source, data)) {
        std::cerr << "packer: cannot read " << source << "\n";
        return false;
    }
    if (data.size() >= 0xFFFFFFFFu) {
        std::cerr << "packer: " << source << " is too large for the archive\n";
        return false;
    }
    const uLong crc = crc32(crc32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
    std::vector<uint8_t> deflated;
    const bool use_deflate = Deflate(data, deflated) && deflated.size() < data.size();
    const std::vector<uint8_t>& payload = use_deflate ? deflated : data;

    // Header: 11 random bytes and the CRC's high byte, which lets readers check the password.
    std::vector<uint8_t> raw(resources::kEncryptionHeaderSize + payload.size());
    for (size_t i = 0; i + 1 < resources::kEncryptionHeaderSize; ++i) {
        raw[i] = static_cast<uint8_t>(random());
    }
    raw[resources::kEncryptionHeaderSize - 1] = static_cast<uint8_t>(crc >> 24);
    std::copy(payload.begin(), payload.end(), raw.begin() + resources::kEncryptionHeaderSize);
    resources::TraditionalCipher cipher(password);
    cipher.Encrypt(raw.data(), raw.size());

    zip_fileinfo info{};
    SetDate(source, info);
    const int method = use_deflate ? Z_DEFLATED : 0;
    const int level = use_deflate ? Z_BEST_COMPRESSION : 0;
    // Raw mode: minizip writes the structure; bit 0 of the flags marks the entry encrypted.
    if (zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                level, 1, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1,
                                0) != ZIP_OK ||
        zipWriteInFileInZip(zip, raw.data(), static_cast<unsigned>(raw.size())) != ZIP_OK ||
        zipCloseFileInZipRaw64(zip, data.size(), crc) != ZIP_OK) {
        std::cerr << "packer: cannot write entry " << name << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path password_file, output;
    std::string prefix = "Resource/";
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--password-file" && i + 1 < argc) {
            password_file = argv[++i];
        } else if (arg == "--output" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--prefix" && i + 1 < argc) {
            prefix = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            std::cerr << "packer: unknown option " << arg << "\n";
            return 2;
        } else {
            inputs.emplace_back(arg);
        }
    }
    if (password_file.empty() || output.empty()) {
        std::cerr << "usage: packer --password-file FILE --output ARCHIVE [--prefix P] FILE...\n";
        return 2;
    }
    std::string password;
    if (!ReadPassword(password_file, password)) {
        std::cerr << "packer: no password in " << password_file << "\n";
        return 1;
    }

    // Written beside the target and renamed at the end, so a failed run leaves no half archive.
    const fs::path partial = output.string() + ".partial";
    zipFile zip = zipOpen64(partial.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        std::cerr << "packer: cannot create " << partial << "\n";
        return 1;
    }
    // The encryption headers' filler bytes: random, or in a reproducible build the same on
    // every run (from the source's date).
    std::random_device device;
    const std::optional<std::time_t> epoch = SourceDateEpoch();
    std::mt19937 random(epoch ? static_cast<std::mt19937::result_type>(*epoch) : device());
    bool ok = true;
    for (const fs::path& input : inputs) {
        ok = AddEntry(zip, prefix + input.filename().string(), input, password, random);
        if (!ok)
            break;
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    std::error_code ec;
    if (ok)
        fs::rename(partial, output, ec);
    if (!ok || ec) {
        fs::remove(partial, ec);
        std::cerr << "packer: failed to build " << output << "\n";
        return 1;
    }
    return 0;
}
