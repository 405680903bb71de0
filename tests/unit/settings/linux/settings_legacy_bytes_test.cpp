// Settings text that is not UTF-8 is legacy text, which Linux keeps as the bytes it is: read,
// written and read again unchanged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "support/portable_test.h"

namespace {

// Bytes 0xFC and 0xDF are ü and ß in Latin-1 and do not form valid UTF-8 here, so the text takes
// the legacy way and must come back unconverted.
TEST(SettingsTextAsUtf8, LatinOneBytesStayBytes) {
    // The literal is split because a \x escape takes in every hex digit after it, and the "e" of
    // "e.jpg" is one.
    const std::string latin1 =
        "/Gr\xFC\xDF"
        "e.jpg";
    EXPECT_EQ(SettingsTextAsUtf8(latin1), latin1);
}

TEST(WriteSettingsFile, PicturePathsThatAreNotUtf8RoundTripAsBytes) {
    const std::filesystem::path dir = test_support::MakeTempFolder("settings_legacy_");
    ASSERT_FALSE(dir.empty());
    const std::string path = (dir / "Blobs.scr.settings").string();
    SettingsStore store;
    store.Values.ResetToDefaults();
    store.Pictures.Add("/home/u/\xff\xfe latin1 \xe9.png");
    // A valid UTF-8 name beside the Latin-1 one must survive too, although the file as a whole is
    // not UTF-8.
    store.Pictures.Add("/home/u/Фото.jpg");
    ASSERT_TRUE(WriteSettingsFile(store, path));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::string pictures =
        "#Picture Info _ begin\r\n/home/u/\xff\xfe latin1 \xe9.png\r\n/home/u/Фото.jpg\r\n";
    EXPECT_EQ(bytes.substr(0, pictures.size()), pictures);
    SettingsStore back;
    ASSERT_TRUE(ReadSettingsFile(back, path));
    EXPECT_EQ(back.Pictures.All(), store.Pictures.All());
    std::filesystem::remove_all(dir);
}

}  // namespace
