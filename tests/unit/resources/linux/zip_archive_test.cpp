// The zip structure reader against archives made by Info-ZIP (plain, with a comment, forced
// ZIP64), and against every truncation and many corruptions of one.

#include "resources/zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>

#include "info_zip.h"

namespace {

using resources::ZipArchive;

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(gen() % 7);  // compresses, so deflated differs from stored
    return out;
}

std::unique_ptr<ZipArchive> OpenFile(const std::filesystem::path& path) {
    return ZipArchive::Open(std::fopen(path.string().c_str(), "rb"));
}

std::vector<uint8_t> ReadAllRaw(ZipArchive& zip) {
    std::vector<uint8_t> out;
    uint8_t chunk[1000];
    for (;;) {
        const int64_t got = zip.ReadRaw(chunk, sizeof chunk);
        if (got <= 0)
            return out;
        out.insert(out.end(), chunk, chunk + got);
    }
}

const std::vector<std::pair<std::string, std::vector<uint8_t>>> kFiles = {
    {"Resource/Effect.fx", Pattern(30000, 1)},
    {"Resource/empty", {}},
    {"Resource/Language_jp.csv", Pattern(777, 2)},
};

// Entries come in archive order with their names, sizes and CRCs; stored entries' raw bytes
// are the files themselves. Plain, commented and forced-ZIP64 archives read alike.
TEST(ZipArchive, ReadsInfoZipDirectories) {
    const struct {
        const char* what;
        const char* options;
        const char* comment;  // added with zip -z, or null
    } cases[] = {
        {"stored", "-0", nullptr},
        {"deflated", "-9", nullptr},
        {"stored, with a long comment", "-0", "x"},
        {"stored, forced ZIP64", "-0 -fz", nullptr},
        {"deflated, forced ZIP64", "-9 -fz", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::TempDir dir;
        const auto path = fixture::InfoZip(dir.path(), "a.zip", kFiles, "", c.options);
        ASSERT_FALSE(path.empty());
        if (c.comment) {
            const std::string comment(60000, 'c');
            fixture::WriteFile(dir.path() / "comment", fixture::Bytes(comment));
            ASSERT_TRUE(fixture::Run("zip -q -z '" + path.string() + "' < '" +
                                     (dir.path() / "comment").string() + "'"));
        }
        auto zip = OpenFile(path);
        ASSERT_NE(zip, nullptr);
        ASSERT_EQ(zip->EntryCount(), kFiles.size());
        ASSERT_TRUE(zip->GoToFirstEntry());
        for (size_t i = 0; i < kFiles.size(); ++i) {
            if (i > 0) {
                ASSERT_TRUE(zip->GoToNextEntry());
            }
            const auto& [name, bytes] = kFiles[i];
            const resources::ZipEntryInfo* info = zip->CurrentEntry();
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->name, name);
            EXPECT_EQ(info->uncompressedSize, bytes.size());
            EXPECT_EQ(info->crc, crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
            ASSERT_TRUE(zip->OpenCurrentEntryRaw());
            const std::vector<uint8_t> raw = ReadAllRaw(*zip);
            EXPECT_EQ(raw.size(), info->compressedSize);
            if (info->method == 0) {
                EXPECT_EQ(raw, bytes);
            }
        }
        EXPECT_FALSE(zip->GoToNextEntry());
    }
}

// Lookups compare ASCII letters without regard to case and every other byte exactly; a miss
// keeps the current entry; names of 256 bytes or more never match.
TEST(ZipArchive, LocatesNamesAsTheReaderPromises) {
    fixture::TempDir dir;
    const std::string longName = "R/" + std::string(254, 'n');  // 256 bytes
    auto files = kFiles;
    files.push_back({longName, fixture::Bytes("long")});
    auto zip = OpenFile(fixture::InfoZip(dir.path(), "a.zip", files, "", "-0"));
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->CurrentEntry(), nullptr);
    const struct {
        std::string name;
        const char* found;  // the entry it finds, or null
    } cases[] = {
        {"Resource/Effect.fx", "Resource/Effect.fx"},
        {"rESOURCE/eFFECT.FX", "Resource/Effect.fx"},
        {"resource/language_JP.csv", "Resource/Language_jp.csv"},
        {"Resource\\Effect.fx", nullptr},
        {"Resource/Effect.fx ", nullptr},
        {"Resource/Effect", nullptr},
        {"", nullptr},
        {longName, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zip->GoToFirstEntry());
        EXPECT_EQ(zip->LocateEntry(c.name), c.found != nullptr);
        EXPECT_EQ(zip->CurrentEntry()->name, c.found ? c.found : kFiles[0].first);
    }
}

// Every cut of an archive and many corrupted bytes of its directory either fail to open or
// give entries whose raw data lies within the file: nothing reads outside, nothing crashes.
TEST(ZipArchive, DamagedArchivesFailOrStayInsideTheFile) {
    fixture::TempDir dir;
    const auto good = fixture::InfoZip(dir.path(), "a.zip", kFiles, "", "-9");
    const std::vector<uint8_t> bytes = fixture::ReadFile(good);
    ASSERT_GT(bytes.size(), 100u);
    const auto path = dir.path() / "bad.zip";
    auto check = [&](const std::vector<uint8_t>& archive) {
        fixture::WriteFile(path, archive);
        auto zip = OpenFile(path);
        if (zip == nullptr)
            return false;
        for (bool more = zip->GoToFirstEntry(); more; more = zip->GoToNextEntry()) {
            if (zip->OpenCurrentEntryRaw()) {
                EXPECT_LE(ReadAllRaw(*zip).size(), archive.size());
            }
        }
        return true;
    };
    // Every cut within the directory and the end record, a sample of the others.
    const size_t tail = 200;  // the central directory and the end record
    for (size_t cut = 0; cut < bytes.size(); cut += cut + tail < bytes.size() ? 97 : 1) {
        SCOPED_TRACE(cut);
        // The end record is the last thing in the file: any cut loses it or its directory.
        EXPECT_FALSE(check(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)));
    }
    std::mt19937 gen(7);
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> damaged = bytes;
        const size_t at = bytes.size() - 1 - gen() % tail;
        damaged[at] = static_cast<uint8_t>(gen());
        check(damaged);
    }
    EXPECT_EQ(ZipArchive::Open(nullptr), nullptr);
}

}  // namespace
