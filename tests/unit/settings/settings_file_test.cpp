/*
 * Pins down the settings format from both ends: the bytes the writer makes, and the pictures and
 * four values the reader takes from well-formed, odd and oversized input. Text cases go straight
 * to ReadSettingsText or ParseSettingsInteger, while file cases work in a TempDir and pass through
 * ReadSettingsFile and WriteSettingsFile. ReadBytes and WriteBytes go round the code under test,
 * so a matching mistake in reader and writer cannot hide. Lines up to the end marker are pictures
 * and lines after it are values, which is why most inputs carry that marker before a value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "support/portable_test.h"
#include "support/scratch_log.h"

namespace {

using Pictures = std::vector<std::string>;

// Expected values by position, so {5, 90, 0, 2} means speed 5, size 90, images off and scheme 2.
// All four are int, so a swapped pair still compiles.
struct Values {
    int speed, size, show, scheme;
};

// The count of four comes first so that an extra or lost key fails too. ASSERT_EQ returns from
// this helper only, and the calling test goes on; the label tells which case failed.
void ExpectValues(const SettingsStore& store, Values v, const std::string& label) {
    ASSERT_EQ(store.Values.All().size(), 4u) << label;
    EXPECT_EQ(store.Values.Get("BlobsSpeed"), v.speed) << label;
    EXPECT_EQ(store.Values.Get("BlobsSize"), v.size) << label;
    EXPECT_EQ(store.Values.Get("ShowImages"), v.show) << label;
    EXPECT_EQ(store.Values.Get("SelectCubeMap"), v.scheme) << label;
}

// Owns one temporary folder for the length of a test. The destructor removes it with its contents,
// also when a failed ASSERT leaves the test early.
class TempDir {
  public:
    TempDir() { path_ = test_support::MakeTempFolder("settings_test_").string(); }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Only joins the name to the folder and creates nothing, so a test can ask for a path that
    // does not exist. An empty name gives the folder itself.
    std::string File(const char* name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Binary mode keeps each \r\n as two bytes, which the exact comparisons rely on. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The unnamed stream closes at the end of the statement, so the bytes are in the file before the
// next read. Earlier content is replaced.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

constexpr Values kDefaults{60, 90, 0, 0};

}  // namespace

TEST(ReadSettingsFile, MissingFileGivesDefaultsAndResetsTheStore) {
    SettingsStore store;
    // Puts something in the store first, to show that a failed read empties the list and does not
    // merely leave a new store as it was.
    store.Pictures.Add("/left/over.jpg");
    EXPECT_FALSE(ReadSettingsFile(store, "/nonexistent/dir/Blobs.scr.settings"));
    EXPECT_EQ(store.Pictures.GetCount(), 0u);
    ExpectValues(store, kDefaults, "missing file");
}

TEST(ReadSettingsText, FileLayoutRules) {
    struct Case {
        const char* label;
        std::string text;
        Pictures pictures;
        Values values;
    } cases[] = {
        {"empty file", "", {}, kDefaults},
        {"written layout",
         "#Picture Info _ begin\r\n/p/a.jpg\r\n/p/b.png\r\n#Picture Info _ end\r\n"
         "BlobsSpeed 75\r\nBlobsSize 20\r\nShowImages 1\r\nSelectCubeMap 3\r\n",
         {"/p/a.jpg", "/p/b.png"},
         {75, 20, 1, 3}},
        {"bare LF and no final line end",
         "#Picture Info _ begin\n/p/a.jpg\n#Picture Info _ end\nBlobsSpeed 5\nSelectCubeMap 2",
         {"/p/a.jpg"},
         {5, 90, 0, 2}},
        {"no end marker: every line is a picture",
         "#Picture Info _ begin\r\n/p/a.jpg\r\nBlobsSpeed 75\r\n",
         {"/p/a.jpg", "BlobsSpeed 75"},
         kDefaults},
        {"end marker with a trailing blank or other case is a picture",
         "#Picture Info _ end \r\n#picture info _ end\r\nBlobsSpeed 75\r\n",
         {"#Picture Info _ end ", "#picture info _ end", "BlobsSpeed 75"},
         kDefaults},
        {"lines before the begin marker and a second begin marker",
         "/before.jpg\r\n#Picture Info _ begin\r\n/p/a.jpg\r\n#Picture Info _ begin\r\n"
         "#Picture Info _ end\r\n",
         {"/before.jpg", "/p/a.jpg"},
         kDefaults},
        {"empty picture lines are pictures",
         "#Picture Info _ begin\r\n\r\n/p/a.jpg\r\n\n#Picture Info _ end\r\n",
         {"", "/p/a.jpg", ""},
         kDefaults},
        {"a second end marker is a values line",
         "#Picture Info _ end\r\n#Picture Info _ end\r\nBlobsSize 3\r\n",
         {},
         {60, 3, 0, 0}},
        {"values out of range are stored raw",
         "#Picture Info _ end\r\nBlobsSize 250\r\nBlobsSpeed -4\r\nSelectCubeMap 99\r\n",
         {},
         {-4, 250, 0, 99}},
        {"last line of a key wins",
         "#Picture Info _ end\r\nBlobsSize 10\r\nBlobsSize 11\r\n",
         {},
         {60, 11, 0, 0}},
    };
    // A key the text does not name must show its default: the bare LF case sets only speed 5 and
    // scheme 2, so 90 and 0 remain for the other two.
    for (const Case& c : cases) {
        SettingsStore store;
        ReadSettingsText(store, c.text);
        EXPECT_EQ(store.Pictures.All(), c.pictures) << c.label;
        ExpectValues(store, c.values, c.label);
    }
}

TEST(ReadSettingsText, ValuesPhaseLines) {
    struct Case {
        const char* line;
        int speed;
    } cases[] = {
        {"BlobsSpeed  75", 75},      // two spaces: the value text " 75" skips white space
        {"   BlobsSpeed 75", 75},    // spaces before the key
        {"BlobsSpeed 75 fast", 75},  // digits up to the first other character
        {"BlobsSpeed fast", 0},      // no digits
        {"BlobsSpeed", 33},          // key alone keeps the previous value
        {"BlobsSpeed ", 33},         // the space ends the key but no value text follows
        {"blobsspeed 75", 33},       // other letter case
        {"BlobsSpeed\t75", 33},      // a tab does not separate
        {"Unknown 75", 33},
        {"", 33},
        {"    ", 33},
        {"BlobsSpeed +12", 12},
        {"BlobsSpeed -12", -12},
        {"BlobsSpeed \t 8", 8},
        {"BlobsSpeed 99999999999", 2147483647},
        {"BlobsSpeed -99999999999", -2147483647 - 1},
        {"BlobsSpeed 0x1F", 0},
        {"BlobsSpeed 1e3", 1},
    };
    for (const Case& c : cases) {
        SettingsStore store;
        // The line under test follows a speed of 33, which differs from the default 60 and from 0.
        // So an ignored line (33), a reset (60) and a value without digits (0) can be told apart.
        ReadSettingsText(store,
                         std::string("#Picture Info _ end\nBlobsSpeed 33\n") + c.line + "\n");
        EXPECT_EQ(store.Values.Get("BlobsSpeed"), c.speed) << '"' << c.line << '"';
        // A line such as "Unknown 75" must not add a fifth key.
        EXPECT_EQ(store.Values.All().size(), 4u);
    }
}

TEST(ParseSettingsInteger, Limits) {
    EXPECT_EQ(ParseSettingsInteger("2147483647"), 2147483647);
    EXPECT_EQ(ParseSettingsInteger("2147483648"), 2147483647);
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so its
    // negation would have another type.
    EXPECT_EQ(ParseSettingsInteger("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(ParseSettingsInteger("-2147483649"), -2147483647 - 1);
    // Far more digits than any integer type holds, so the limit has to apply while the digits are
    // read, not after.
    EXPECT_EQ(ParseSettingsInteger(std::string(5000, '9')), 2147483647);
    EXPECT_EQ(ParseSettingsInteger("-"), 0);
    EXPECT_EQ(ParseSettingsInteger("007"), 7);
}

TEST(WriteSettingsFile, ExactBytesAndRoundTrip) {
    TempDir dir;
    const std::string path = dir.File("Blobs.scr.settings");
    SettingsStore store;
    store.Values.ResetToDefaults();
    // Percent signs must reach the file as they are; a path used as a printf format would come out
    // changed.
    store.Pictures.Add("/home/u/100%d %s %n.jpg");
    // An empty path is written as an empty line and must come back as a picture, or the list would
    // shrink from three entries to two.
    store.Pictures.Add("");
    store.Pictures.Add("/home/u/Фото.jpg");
    store.Values.Set("BlobsSize", 250);
    store.Values.Set("SelectCubeMap", -1);
    ASSERT_TRUE(WriteSettingsFile(store, path));
    EXPECT_EQ(ReadBytes(path),
              "#Picture Info _ begin\r\n/home/u/100%d %s %n.jpg\r\n\r\n"
              "/home/u/Фото.jpg\r\n#Picture Info _ end\r\n"
              "BlobsSpeed 60\r\nBlobsSize 250\r\nShowImages 0\r\nSelectCubeMap -1\r\n");

    SettingsStore back;
    ASSERT_TRUE(ReadSettingsFile(back, path));
    EXPECT_EQ(back.Pictures.All(), store.Pictures.All());
    EXPECT_EQ(back.Values.All(), store.Values.All());
}

TEST(WriteSettingsFile, ReplacesEarlierContent) {
    TempDir dir;
    const std::string path = dir.File("s");
    // The old content is much longer than the new text, so a write that did not cut the file would
    // leave x bytes behind it.
    WriteBytes(path, std::string(10000, 'x'));
    SettingsStore store;
    store.Values.ResetToDefaults();
    ASSERT_TRUE(WriteSettingsFile(store, path));
    EXPECT_EQ(ReadBytes(path),
              "#Picture Info _ begin\r\n#Picture Info _ end\r\nBlobsSpeed 60\r\nBlobsSize 90\r\n"
              "ShowImages 0\r\nSelectCubeMap 0\r\n");
}

TEST(WriteSettingsFile, UncreatableFileReportsFalse) {
    SettingsStore store;
    store.Values.ResetToDefaults();
    TempDir dir;
    // Here only the last folder is absent, so the writer must not create it and report success.
    EXPECT_FALSE(WriteSettingsFile(store, dir.File("missing/Blobs.scr.settings")));
    EXPECT_FALSE(WriteSettingsFile(store, "/nonexistent/dir/Blobs.scr.settings"));
}

TEST(ReadSettingsFile, LongLineIsOnePicture) {
    TempDir dir;
    const std::string path = dir.File("s");
    const std::string longPath = "/" + std::string(5000, 'd') + "/photo.jpg";
    // The path line is 5011 bytes long, and the value line has 3000 spaces before its digit. The
    // first space ends the key and the number parser skips the rest, giving 7; a fixed line buffer
    // would split either line.
    WriteBytes(path, "#Picture Info _ begin\r\n" + longPath + "\r\n/short.jpg\r\n" +
                         "#Picture Info _ end\r\nBlobsSpeed " + std::string(3000, ' ') + "7\r\n");
    SettingsStore store;
    ASSERT_TRUE(ReadSettingsFile(store, path));
    EXPECT_EQ(store.Pictures.All(), (Pictures{longPath, "/short.jpg"}));
    EXPECT_EQ(store.Values.Get("BlobsSpeed"), 7);
}

TEST(ReadSettingsFile, AnyBytesNeverFail) {
    TempDir dir;
    const std::string path = dir.File("s");
    std::string bytes;
    // 7919 is odd, so i * 7919 runs through all 256 byte values before it repeats. The 4096 bytes
    // hold each value 16 times, NUL, CR and LF among them.
    for (int i = 0; i < 4096; ++i) {
        bytes.push_back(static_cast<char>((i * 7919) % 256));
    }
    WriteBytes(path, bytes);
    SettingsStore store;
    EXPECT_TRUE(ReadSettingsFile(store, path));
    EXPECT_EQ(store.Values.All().size(), 4u);
    // Reading a directory: opened or not, the store holds the defaults.
    ReadSettingsFile(store, dir.File(""));
    EXPECT_EQ(store.Pictures.GetCount(), 0u);
    ExpectValues(store, kDefaults, "directory");
}

namespace {

// A file larger than a settings file can be is a missing settings file: not taken in.
TEST(ReadSettingsFile, OnlyRegularFilesOfSaneSizeAreRead) {
    TempDir dir;
    const std::string large = dir.File("large");
    {
        std::string text = "#Picture Info _ begin\r\n/a.jpg\r\n#Picture Info _ end\r\n";
        // Growing the text with x adds one long line after the end marker. It has no known key, so
        // the values stay at their defaults and only the size decides the result. This file is one
        // byte over the limit.
        text.resize(kMaxSettingsFileBytes + 1, 'x');
        WriteBytes(large, text);
    }
    const std::string fits = dir.File("fits");
    {
        std::string text = "#Picture Info _ begin\r\n/a.jpg\r\n#Picture Info _ end\r\n";
        // Exactly at the limit, which still counts as readable.
        text.resize(kMaxSettingsFileBytes, 'x');
        WriteBytes(fits, text);
    }
    const struct {
        std::string path;
        bool read;
    } cases[] = {{large, false}, {fits, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SettingsStore store;
        store.Pictures.Add("/left/over.jpg");
        EXPECT_EQ(ReadSettingsFile(store, c.path), c.read);
        // The refused file must also clear the picture added above, just as a missing file does.
        EXPECT_EQ(store.Pictures.All(), c.read ? Pictures{"/a.jpg"} : Pictures{});
        ExpectValues(store, kDefaults, c.path);
    }
    // The file that is there but too large to be read is named in the log, with the reason.
    EXPECT_NE(
        test_support::ScratchLog::Text().find(
            "ReadSettingsFile() - " + large + " was not read (" +
            std::make_error_code(std::errc::file_too_large).message() + "); the defaults are used"),
        std::string::npos);
}

// What the dialog's OK writes is always read back whole: a list of many pictures (beyond the
// old 4 MiB) is written and read, and a text the reader would refuse is not written at all.
TEST(WriteSettingsFile, EveryFileWrittenIsReadBackWhole) {
    TempDir dir;
    const std::string path = dir.File("Blobs.scr.settings");
    const struct {
        size_t pictures;
        // A line takes about 190 bytes, so 30000 pictures make about 5.7 million bytes and 100000
        // about 19 million, on either side of the size limit.
        bool written;
    } cases[] = {{30000, true}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        // Gives the file a known earlier list, so that a refused write can be seen to leave it
        // whole: the read below must then find /old.jpg.
        WriteBytes(path, "#Picture Info _ begin\r\n/old.jpg\r\n#Picture Info _ end\r\n");
        SettingsStore store;
        store.Values.ResetToDefaults();
        for (size_t i = 0; i < c.pictures; ++i) {
            store.Pictures.Add("/home/user/Pictures/holidays/" + std::to_string(i) + "/" +
                               std::string(150, 'p') + ".jpg");
        }
        std::error_code error;
        EXPECT_EQ(WriteSettingsFile(store, path, error), c.written);
        EXPECT_EQ(error,
                  c.written ? std::error_code() : std::make_error_code(std::errc::file_too_large));
        SettingsStore back;
        EXPECT_TRUE(ReadSettingsFile(back, path));
        EXPECT_EQ(back.Pictures.All(), c.written ? store.Pictures.All() : Pictures{"/old.jpg"});
    }
}

// A NUL ends the text of its line; the line itself still ends at its line feed.
TEST(ReadSettingsText, NulEndsTheTextOfItsLine) {
    using namespace std::string_literals;
    SettingsStore store;
    // The s suffix keeps the whole length of the literal; as a plain C string it would stop at the
    // first NUL. The line holding only a NUL becomes an empty picture, and the end marker still
    // counts with junk after its NUL. "BlobsSpeed 7" loses its " 9", and "BlobsSize" is left as a
    // key alone, so size stays 90.
    ReadSettingsText(store,
                     "#Picture Info _ begin\r\n/a.jpg\0junk\r\n\0\r\n"
                     "#Picture Info _ end\0junk\r\nBlobsSpeed 7\0 9\r\n"
                     "BlobsSize\0 5\r\nShowImages 1\r\n"s);
    EXPECT_EQ(store.Pictures.All(), (Pictures{"/a.jpg", ""}));
    ExpectValues(store, {7, 90, 1, 0}, "NUL");
}

}  // namespace

// The encoding rule: UTF-8 text is kept (a leading byte order mark dropped, so the begin
// marker after it is still the marker); other bytes are legacy text, which each platform reads
// its own way (Linux: linux/settings_legacy_bytes_test.cpp).
TEST(SettingsTextAsUtf8, Utf8IsKeptAndAByteOrderMarkDropped) {
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"ASCII", "#Picture Info _ begin\r\n/a.jpg\r\n", "#Picture Info _ begin\r\n/a.jpg\r\n"},
        {"UTF-8",
         "/Bilder/Gr\xC3\xBC\xC3\x9F"
         "e.jpg\n",
         "/Bilder/Gr\xC3\xBC\xC3\x9F"
         "e.jpg\n"},
        {"byte order mark", "\xEF\xBB\xBF#Picture Info _ begin\n", "#Picture Info _ begin\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SettingsTextAsUtf8(c.bytes), c.text);
    }
    // Runs both steps in the order a file needs them. Were the mark still there, the first line
    // would not match the begin marker and would turn up as a picture before "/a".
    SettingsStore store;
    ReadSettingsText(store, SettingsTextAsUtf8("\xEF\xBB\xBF#Picture Info _ begin\n/a\n"
                                               "#Picture Info _ end\nBlobsSpeed 7\n"));
    EXPECT_EQ(store.Pictures.All(), Pictures{"/a"});
}
