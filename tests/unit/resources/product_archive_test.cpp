// The product archive as the build made it: every resource file in it, the logo a picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "build_config.h"
#include "fixture.h"
#include "resources/archive_picture.h"
#include "resources/zip_reader.h"

namespace {

using WorkSpace::ZipReader;

const std::string kProductArchive = std::string(BLOBS_PRODUCT_DIR) + "/DRVResource.dat";

// Every file under archive/Resource is an entry "Resource/<name>" with the same bytes.
TEST(ProductArchive, HoldsEveryResourceFileByteForByte) {
    ZipReader reader;
    ASSERT_TRUE(reader.Open(kProductArchive, BLOBS_ARCHIVE_PASSWORD));
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(BLOBS_SOURCE_DIR) + "/archive/Resource")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name[0] == '.')
            continue;
        SCOPED_TRACE(name);
        ++files;
        uint32_t size = 0;
        const uint8_t* bytes = reader.ReadEntry("Resource/" + name, size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), fixture::ReadFile(entry.path()));
        reader.FreeEntry();
    }
    EXPECT_GE(files, 7u);
}

TEST(ProductArchivePictures, LogoDecodes) {
    ZipReader reader;
    ASSERT_TRUE(
        reader.Open(std::string(BLOBS_PRODUCT_DIR) + "/DRVResource.dat", BLOBS_ARCHIVE_PASSWORD));
    const auto logo = LoadArchivePicture("Resource/logo.png", &reader);
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->IsOk());
    EXPECT_GT(logo->Width(), 0u);
}

}  // namespace
