// Pictures decoded straight from archive entries.

#include "resources/archive_picture.h"

#include <gtest/gtest.h>

#include "build_config.h"
#include "info_zip.h"
#include "support/test_pictures.h"

namespace {

using WorkSpace::ZipReader;

// Packs small pictures into an encrypted archive and checks what `LoadArchivePicture` returns for
// good, missing, empty and undecodable entries. The fixture builds a new archive and opens a
// reader on it for each test. A null result means there were no bytes to decode, while bytes that
// do not decode give an object whose `IsOk` is false. After loads through the open reader, the
// tests also check that it holds no entry, so the next read starts with none outstanding.
std::vector<uint8_t> SolidPng(unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b) {
    return test_support::EncodePng(test_support::SolidPicture(w, h, {r, g, b, 255}));
}

class ArchivePictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto archive =
            fixture::InfoZip(dir.path(), "a.zip",
                             {{"Resource/green.png", SolidPng(5, 3, 0, 255, 0)},
                              {"Resource/red.png", SolidPng(2, 2, 255, 0, 0)},
                              {"Resource/empty.png", {}},
                              {"Resource/text.png", fixture::Bytes("not a picture")}},
                             BLOBS_ARCHIVE_PASSWORD, "-9");
        ASSERT_TRUE(reader.Open(archive.string(), BLOBS_ARCHIVE_PASSWORD));
    }
    // The folder is declared first, so the reader is destroyed before the folder and its archive
    // are removed.
    fixture::TempDir dir;
    ZipReader reader;
};

TEST_F(ArchivePictureTest, NoneWithoutReaderEntryOrBytes) {
    EXPECT_EQ(LoadArchivePicture("Resource/green.png", nullptr), nullptr);
    // The empty entry exists but has nothing to decode, so it counts as none, like a missing name.
    // A backslash does not match the slash stored in the archive.
    for (const char* name : {"Resource/missing.png", "Resource/empty.png", "Resource\\green.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadArchivePicture(name, &reader), nullptr);
        EXPECT_FALSE(reader.HoldsEntry());
    }
    ZipReader closed;
    EXPECT_EQ(LoadArchivePicture("Resource/green.png", &closed), nullptr);
}

TEST_F(ArchivePictureTest, UndecodableEntryGivesAFailedPicture) {
    const auto picture = LoadArchivePicture("Resource/text.png", &reader);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->IsOk());
    EXPECT_EQ(picture->Width(), 0u);
    EXPECT_EQ(picture->Height(), 0u);
    EXPECT_FALSE(reader.HoldsEntry());
}

// The name differs from the stored one in letter case only and still finds the entry.
TEST_F(ArchivePictureTest, PictureOutlivesLaterReadsOfOtherEntries) {
    const auto green = LoadArchivePicture("resource/GREEN.png", &reader);
    ASSERT_NE(green, nullptr);
    ASSERT_TRUE(green->IsOk());
    EXPECT_EQ(green->Width(), 5u);
    EXPECT_EQ(green->Height(), 3u);
    EXPECT_FALSE(reader.HoldsEntry());
    const auto red = LoadArchivePicture("Resource/red.png", &reader);
    uint32_t size = 0;
    // Reading and freeing another entry after the second load would expose a picture that still
    // relied on the reader's buffer.
    ASSERT_NE(reader.ReadEntry("Resource/text.png", size), nullptr);
    reader.FreeEntry();

    canvas::Bitmap target = canvas::Bitmap::Create(5, 3);
    canvas::Surface surface = canvas::Surface::ForBitmap(target);
    ASSERT_EQ(surface.DrawImage(*green, canvas::RectF{0, 0, 5, 3}), canvas::Result::Ok);
    canvas::Argb pixel = 0;
    // Drawn at its own size of 5 by 3, the picture has its last pixel at 4,2, which must still be
    // opaque green.
    ASSERT_EQ(target.GetPixel(4, 2, &pixel), canvas::Result::Ok);
    EXPECT_EQ(pixel, 0xFF00FF00u);
}

}  // namespace
