// The archive reader against archives made by Info-ZIP, and against broken ones.

#include "resources/zip_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "info_zip.h"
#include "support/scratch_log.h"

namespace {

using fixture::Bytes;
using WorkSpace::ZipReader;

// Any password does for archives the tests make themselves.
constexpr const char* kPassword = "3141592";

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(gen());
    return out;
}

std::vector<uint8_t> TextBytes(size_t n) {
    std::vector<uint8_t> out;
    const std::string line = "Blobs flow together like liquid where they meet.\r\n";
    while (out.size() < n)
        out.insert(out.end(), line.begin(), line.end());
    out.resize(n);
    return out;
}

using test_support::ScratchLog;  // the reader says in the log why an entry was not read

std::vector<uint8_t> Read(ZipReader& reader, const std::string& name, bool* ok = nullptr) {
    uint32_t size = 12345;
    const uint8_t* p = reader.ReadEntry(name, size);
    if (ok)
        *ok = p != nullptr;
    if (p == nullptr)
        return {};
    std::vector<uint8_t> out(p, p + size);
    reader.FreeEntry();
    return out;
}

// Info-ZIP's stored and deflated entries, large and empty, come back byte for byte.
TEST(ZipReaderInfoZip, ReadsEntriesByteForByte) {
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"Resource/text.csv", TextBytes(100000)},
        {"Resource/noise.bin", RandomBytes(70000, 1)},
        {"Resource/small.txt", Bytes("x")},
        {"Resource/empty.dat", {}},
    };
    for (const char* options : {"-0", "-9"}) {
        SCOPED_TRACE(options);
        fixture::TempDir dir;
        const auto archive = fixture::InfoZip(dir.path(), "a.zip", files, kPassword, options);
        ASSERT_FALSE(archive.empty());
        ZipReader reader;
        ASSERT_TRUE(reader.Open(archive.string(), kPassword));
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            bool ok = false;
            EXPECT_EQ(Read(reader, name, &ok), bytes);
            EXPECT_TRUE(ok);
        }
    }
}

// Info-ZIP's ZIP64 form (zip -fz: ZIP64 end records and extra fields) reads like the plain one.
TEST(ZipReaderInfoZip, ReadsZip64Archives) {
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"Resource/Language_en.csv", TextBytes(3000)},
        {"Resource/logo.png", RandomBytes(7000, 2)},
    };
    for (const char* options : {"-fz -0", "-fz -9"}) {
        SCOPED_TRACE(options);
        fixture::TempDir dir;
        const auto archive = fixture::InfoZip(dir.path(), "a.zip", files, kPassword, options);
        ASSERT_FALSE(archive.empty());
        ZipReader reader;
        ASSERT_TRUE(reader.Open(archive.string(), kPassword));
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            bool ok = false;
            EXPECT_EQ(Read(reader, name, &ok), bytes);
            EXPECT_TRUE(ok);
        }
    }
}

// Each kind of entry is read up to the size its kind may have and refused beyond it, with a
// log line naming the entry; a refused entry is never inflated (zeros make a bomb of a few KB).
TEST(ZipReaderLimits, EntriesAreBoundedByTheirKind) {
    constexpr size_t kMiB = size_t{1} << 20;
    const struct {
        const char* name;
        size_t size;
        bool read;
    } cases[] = {
        {"Resource/Blobs_0.blb", 8 * kMiB, true}, {"Resource/Blobs_1.BLB", 8 * kMiB + 1, false},
        {"Resource/logo.png", 4 * kMiB, true},    {"Resource/logo2.png", 4 * kMiB + 1, false},
        {"Resource/Language_en.csv", kMiB, true}, {"Resource/Language_de.csv", kMiB + 1, false},
        {"Resource/Effect.fx", kMiB + 1, false},  {"Resource/other", kMiB + 1, false},
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const auto& c : cases)
        files.push_back({c.name, std::vector<uint8_t>(c.size, 0)});
    fixture::TempDir dir;
    const auto archive = fixture::InfoZip(dir.path(), "bombs.zip", files, kPassword, "-9");
    ASSERT_FALSE(archive.empty());
    ZipReader reader;
    ASSERT_TRUE(reader.Open(archive.string(), kPassword));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = !c.read;
        EXPECT_EQ(Read(reader, c.name, &ok).size(), c.read ? c.size : 0);
        EXPECT_EQ(ok, c.read);
        EXPECT_FALSE(reader.HoldsEntry());
        const std::string refusal = std::string("ZipReader::ReadEntry() - ") + c.name +
                                    ": refused, it would inflate to " + std::to_string(c.size) +
                                    " bytes";
        EXPECT_EQ(ScratchLog::Text().find(refusal) != std::string::npos, !c.read);
    }
}

TEST(ZipReaderInfoZip, ZeroByteEntryIsNonNullWithSizeZero) {
    fixture::TempDir dir;
    const auto archive = fixture::InfoZip(dir.path(), "a.zip", {{"Resource/empty", {}}}, kPassword);
    ZipReader reader;
    ASSERT_TRUE(reader.Open(archive.string(), kPassword));
    uint32_t size = 7;
    EXPECT_NE(reader.ReadEntry("Resource/empty", size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(reader.HoldsEntry());
    reader.FreeEntry();
    EXPECT_FALSE(reader.HoldsEntry());
}

// A wrong password shows as a CRC mismatch or a broken deflate stream; neither leaves a buffer.
TEST(ZipReaderInfoZip, WrongPasswordFailsAndHoldsNothing) {
    for (const char* options : {"-0", "-9"}) {
        SCOPED_TRACE(options);
        fixture::TempDir dir;
        const auto archive = fixture::InfoZip(
            dir.path(), "a.zip", {{"Resource/Effect.fx", TextBytes(5000)}}, "1111111", options);
        ZipReader reader;
        ASSERT_TRUE(reader.Open(archive.string(), kPassword));
        uint32_t size = 0;
        EXPECT_EQ(reader.ReadEntry("Resource/Effect.fx", size), nullptr);
        EXPECT_FALSE(reader.HoldsEntry());
        EXPECT_NE(ScratchLog::Text().find("ZipReader::ReadEntry() - Resource/Effect.fx: cannot "
                                          "be decrypted and inflated (a wrong password"),
                  std::string::npos);
    }
}

TEST(ZipReaderInfoZip, UnencryptedEntryFailsBecauseThePasswordIsAlwaysApplied) {
    fixture::TempDir dir;
    const auto archive =
        fixture::InfoZip(dir.path(), "a.zip", {{"Resource/a.txt", TextBytes(3000)}}, "");
    ZipReader reader;
    ASSERT_TRUE(reader.Open(archive.string(), kPassword));
    uint32_t size = 0;
    EXPECT_EQ(reader.ReadEntry("Resource/a.txt", size), nullptr);
    EXPECT_FALSE(reader.HoldsEntry());
}

TEST(ZipReaderLookup, NamesMatchAsciiCaseInsensitivelyAndNothingElse) {
    const std::string long255 = "Resource/" + std::string(255 - 9, 'a');
    const std::string long256 = "Resource/" + std::string(256 - 9, 'b');
    fixture::TempDir dir;
    const auto archive = fixture::InfoZip(
        dir.path(), "a.zip",
        {{"Resource/Effect.fx", Bytes("effect")}, {long255, Bytes("255")}, {long256, Bytes("256")}},
        kPassword);
    ZipReader reader;
    ASSERT_TRUE(reader.Open(archive.string(), kPassword));
    const struct {
        std::string name;
        bool found;
    } cases[] = {
        {"Resource/Effect.fx", true},
        {"resource/effect.fx", true},
        {"RESOURCE/EFFECT.FX", true},
        {"Resource\\Effect.fx", false},
        {"Resource/Effect.fx ", false},
        {"Effect.fx", false},
        {"", false},
        {std::string("Resource/Effect.fx\0x", 20), false},
        {long255, true},
        {long256, false},  // 256 bytes or more never match
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        bool ok = false;
        Read(reader, c.name, &ok);
        EXPECT_EQ(ok, c.found);
        EXPECT_FALSE(reader.HoldsEntry());
    }
}

TEST(ZipReaderOpen, DoubledSeparatorInPathOpens) {
    fixture::TempDir dir;
    const auto archive =
        fixture::InfoZip(dir.path(), "DRVResource.dat", {{"Resource/a", Bytes("a")}}, kPassword);
    ZipReader reader;
    EXPECT_TRUE(reader.Open(dir.path().string() + "//DRVResource.dat", kPassword));
    EXPECT_EQ(Read(reader, "Resource/a"), Bytes("a"));
}

TEST(ZipReaderOpen, SecondOpenFailsAndChangesNothing) {
    fixture::TempDir dir;
    const auto first =
        fixture::InfoZip(dir.path(), "1.zip", {{"Resource/a", Bytes("one")}}, kPassword);
    const auto second =
        fixture::InfoZip(dir.path(), "2.zip", {{"Resource/b", Bytes("two")}}, "2222222");
    ZipReader reader;
    ASSERT_TRUE(reader.Open(first.string(), kPassword));
    EXPECT_FALSE(reader.Open(second.string(), "2222222"));
    EXPECT_EQ(reader.ArchivePath(), first.string());
    EXPECT_EQ(Read(reader, "Resource/a"), Bytes("one"));  // same archive, same password
}

TEST(ZipReaderOpen, FailedOpenFailsEveryReadAndMayBeRetried) {
    fixture::TempDir dir;
    const std::string missing = (dir.path() / "missing.dat").string();
    ZipReader reader;
    EXPECT_FALSE(reader.Open(missing, kPassword));
    EXPECT_EQ(reader.ArchivePath(), missing);  // kept even though the open failed
    // The archive appears afterwards: a reader that failed to open does not look again.
    fixture::InfoZip(dir.path(), "missing.dat", {{"Resource/a", Bytes("a")}}, kPassword);
    bool ok = true;
    Read(reader, "Resource/a", &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(reader.HoldsEntry());
    EXPECT_TRUE(reader.Open(missing, kPassword));  // an explicit open may try again
    EXPECT_EQ(Read(reader, "Resource/a"), Bytes("a"));
}

// An archive that opens but holds nothing (Info-ZIP's empty archive is its end record alone)
// says so in the log, naming the file.
TEST(ZipReaderOpen, EmptyArchiveSaysSoInTheLog) {
    fixture::TempDir dir;
    const auto path = dir.path() / "empty.zip";
    std::vector<uint8_t> end = Bytes("PK\5\6");
    end.resize(22, 0);
    fixture::WriteFile(path, end);
    ZipReader reader;
    EXPECT_TRUE(reader.Open(path.string(), kPassword));
    bool ok = true;
    Read(reader, "Resource/logo.png", &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(ScratchLog::Text().find("ZipReader::Open() - the archive " + path.string() +
                                      " holds no entries"),
              std::string::npos);
}

// Archives that are not zip archives, or whose entries are damaged or lie about their sizes.
TEST(ZipReaderBadInput, DamagedArchivesFailWithoutHoldingABuffer) {
    fixture::TempDir dir;
    const std::vector<uint8_t> content = TextBytes(20000);
    const auto good =
        fixture::InfoZip(dir.path(), "good.zip", {{"Resource/e.fx", content}}, kPassword, "-9");
    const std::vector<uint8_t> bytes = fixture::ReadFile(good);
    ASSERT_GT(bytes.size(), 200u);

    // Offsets of the central directory record's fields for the single entry.
    size_t central = 0;
    for (size_t i = bytes.size() - 22; i-- > 0;) {
        if (std::memcmp(&bytes[i], "PK\1\2", 4) == 0) {
            central = i;
            break;
        }
    }
    ASSERT_GT(central, 0u);
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(&b[offset], &value, 4);
        return b;
    };
    auto flipped = [&](size_t offset) {
        std::vector<uint8_t> b = bytes;
        b[offset] ^= 0x5A;
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> archive;
        bool opens;
    } cases[] = {
        {"empty file", {}, false},
        {"not a zip", Bytes("just some text, no zip here at all"), false},
        {"truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2), false},
        {"payload byte flipped", flipped(30 + 12 + 100), true},
        {"stored CRC wrong", patched(central + 16, 0xDEADBEEF), true},
        {"uncompressed size 4 GiB - 1", patched(central + 24, 0xFFFFFFFF), true},
        {"uncompressed size one too many", patched(central + 24, 20001), true},
        {"uncompressed size one too few", patched(central + 24, 19999), true},
        {"compressed size huge", patched(central + 20, 0x7FFFFFFF), true},
        {"compressed size tiny", patched(central + 20, 13), true},
        {"both sizes lie (would ask for 4 GiB)",
         [&] {
             std::vector<uint8_t> b = patched(central + 20, 0x7FFFFFFF);
             const uint32_t huge = 0xFFFFFFFF;
             std::memcpy(&b[central + 24], &huge, 4);
             return b;
         }(),
         true},
        {"method unknown",
         [&] {
             std::vector<uint8_t> b = bytes;
             b[central + 10] = 99;
             return b;
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.path() / "bad.zip";
        fixture::WriteFile(path, c.archive);
        ZipReader reader;
        // What this case logs: the entries after the ones already there (removing the file
        // instead would lose the next entry into the log file still open on it).
        const size_t logged = ScratchLog::Text().size();
        EXPECT_EQ(reader.Open(path.string(), kPassword), c.opens);
        // A file that is there but does not open as an archive, an empty one too, says why.
        const std::string why = "ZipReader::Open() - the archive " + path.string() +
                                " is not a zip archive, or its directory is cut short or damaged";
        EXPECT_EQ(ScratchLog::Text().find(why, logged) != std::string::npos, !c.opens);
        bool ok = true;
        Read(reader, "Resource/e.fx", &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(reader.HoldsEntry());
    }
}

// While one thread holds a read unit, another thread's unit waits for it.
TEST(ZipReaderUnits, AUnitExcludesOtherThreadsUntilItEnds) {
    fixture::TempDir dir;
    const auto archive =
        fixture::InfoZip(dir.path(), "a.zip",
                         {{"Resource/a", Bytes("aaa")}, {"Resource/b", Bytes("bb")}}, kPassword);
    ZipReader reader;
    ASSERT_TRUE(reader.Open(archive.string(), kPassword));
    std::atomic<bool> other_done{false};
    std::vector<uint8_t> other_bytes;
    std::thread other;
    {
        ZipReader::ReadUnit unit(reader);
        uint32_t size = 0;
        const uint8_t* p = reader.ReadEntry("Resource/a", size);
        ASSERT_NE(p, nullptr);
        other = std::thread([&] {
            ZipReader::ReadUnit theirs(reader);
            other_bytes = Read(reader, "Resource/b");
            other_done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(other_done);
        EXPECT_EQ(std::vector<uint8_t>(p, p + size), Bytes("aaa"));  // not overwritten
    }  // the unit frees the entry and lets the other thread in
    other.join();
    EXPECT_TRUE(other_done);
    EXPECT_EQ(other_bytes, Bytes("bb"));
    EXPECT_FALSE(reader.HoldsEntry());
}

}  // namespace
