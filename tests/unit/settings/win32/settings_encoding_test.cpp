// The settings file on Windows: written in UTF-8, so every path a user adds comes back; a file
// in the ANSI code page (as the original program wrote it) reads correctly.

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "support/win32/scratch.h"

namespace {

using namespace win32test;

TEST(SettingsFile, NonAsciiPathsRoundTripThroughAFileWithANonAsciiName) {
    ScratchFolder dir;
    const std::string path = dir.path() + "Blobs-Привет.scr.settings";
    const std::vector<std::string> pictures = {
        "C:\\Bilder\\Grüße.jpg",
        "C:\\Фото\\лето.png",
        "C:\\写真\\海.gif",
        "C:\\emoji\\\xF0\x9F\x98\x80.png",
        Narrow(std::wstring(L"C:\\odd\\") + wchar_t(0xD800) + L".bmp"),  // NTFS allows it
        "D:\\100%d\\%s.jpg",
        "",
    };
    SettingsStore store;
    for (const auto& p : pictures)
        store.Pictures.Add(p);
    ASSERT_TRUE(WriteSettingsFile(store, path));
    const std::string bytes = ReadAll(path);
    EXPECT_EQ(bytes.substr(0, 23), "#Picture Info _ begin\r\n");  // no byte order mark
    EXPECT_NE(bytes.find("C:\\Bilder\\Gr\xC3\xBC\xC3\x9F"
                         "e.jpg\r\n"),
              std::string::npos);

    SettingsStore read;
    ASSERT_TRUE(ReadSettingsFile(read, path));
    EXPECT_EQ(read.Pictures.All(), pictures);
}

// A file written in the ANSI code page, with the original program's CR LF lines.
TEST(SettingsFile, AnsiCodePageFileOfTheOriginalProgramReads) {
    const std::wstring picture = L"C:\\Bilder\\Gr\u00FC\u00DFe \u00E9t\u00E9.jpg";
    char ansi[256];
    BOOL lossy = FALSE;
    const int n =
        WideCharToMultiByte(CP_ACP, 0, picture.c_str(), -1, ansi, sizeof ansi, nullptr, &lossy);
    if (n <= 0 || lossy)
        GTEST_SKIP() << "the ANSI code page " << GetACP() << " cannot write the path";
    ScratchFolder dir;
    const std::string path = dir.path() + "Blobs.scr.settings";
    ASSERT_TRUE(WriteAll(path, std::string("#Picture Info _ begin\r\n") + ansi +
                                   "\r\n#Picture Info _ end\r\nBlobsSpeed 70\r\nBlobsSize 40\r\n"
                                   "ShowImages 1\r\nSelectCubeMap 2\r\n"));
    SettingsStore store;
    ASSERT_TRUE(ReadSettingsFile(store, path));
    EXPECT_EQ(store.Pictures.All(), std::vector<std::string>{Narrow(picture)});
    EXPECT_EQ(store.Values.Get("BlobsSpeed"), 70);
    EXPECT_EQ(store.Values.Get("SelectCubeMap"), 2);

    // Written back, it is UTF-8, and reads the same again.
    ASSERT_TRUE(WriteSettingsFile(store, path));
    SettingsStore again;
    ASSERT_TRUE(ReadSettingsFile(again, path));
    EXPECT_EQ(again.Pictures.All(), store.Pictures.All());
}

}  // namespace
