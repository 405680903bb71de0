// The archive reader of the Windows build (the zip structure reader and zlib) on an archive
// Info-ZIP encrypted, opened through a non-ASCII path with a doubled separator.

#include <gtest/gtest.h>

#include "resources/zip_reader.h"
#include "support/win32/scratch.h"

namespace {

using namespace win32test;

constexpr const char* kPassword = "3141592";  // the fixture's, not the product's

TEST(ZipReader, ReadsInfoZipEntriesThroughANonAsciiPath) {
    ScratchFolder dir;
    const std::string folder = dir.path() + "Ресурсы-資源";
    CreateDirectoryW(Widen(folder).c_str(), nullptr);
    const std::string path = folder + "\\\\DRVResource.dat";  // the doubled separator
    ASSERT_TRUE(WriteAll(folder + "\\DRVResource.dat", ReadAll(Fixture("archive.zip"))));

    WorkSpace::ZipReader reader;
    ASSERT_TRUE(reader.Open(path, kPassword));
    uint32_t size = 0;
    const uint8_t* bytes = reader.ReadEntry("resource/EFFECT.fx", size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, 98000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 6), "Blobs ");
    reader.FreeEntry();
    EXPECT_EQ(reader.ReadEntry("Resource\\Effect.fx", size), nullptr);
    bytes = reader.ReadEntry("Resource/logo.png", size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), ReadAll(Fixture("q.png")));
    reader.FreeEntry();

    WorkSpace::ZipReader wrong;
    ASSERT_TRUE(wrong.Open(path, "0000000"));
    EXPECT_EQ(wrong.ReadEntry("Resource/Effect.fx", size), nullptr);
    EXPECT_FALSE(wrong.HoldsEntry());

    WorkSpace::ZipReader missing;
    EXPECT_FALSE(missing.Open(folder + "\\none.dat", kPassword));
    EXPECT_FALSE(missing.Open(folder, kPassword));  // a folder
}

}  // namespace
