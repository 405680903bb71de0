#include "settings/xscreensaver_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// The shape XScreenSaver's settings tool writes: tab-aligned entries, each ended with "\n"
// and a continuation backslash, disabled ones led by "-", names in quotes.
std::string File(const std::string& saverEntry) {
    return "# XScreenSaver Preferences File\n"
           "mode:\t\trandom\n"
           "programs:\t\t\t\t\t\t\t      \\\n"
           "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
           "- GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n" +
           saverEntry +
           "  GL: \t\t\t\tgltext -root\t\t\t\t    \\n\n"
           "\n"
           "pointerHysteresis:\t10\n";
}

TEST(XScreenSaverFileTest, FindsTheSaversEntryInEveryForm) {
    struct Case {
        std::string entry;
        std::optional<Args> arguments;
    };
    const Case cases[] = {
        {"  GL: \t\t\t\tqoravex-blobs --root\t\t\t    \\n\\\n", Args{"--root"}},
        {"  GL: \"Qoravex Blobs\"\tqoravex-blobs --root --speed 30 --fps    \\n\\\n",
         Args{"--root", "--speed", "30", "--fps"}},
        {"- \t\t\t\t/usr/libexec/xscreensaver/qoravex-blobs -root -size 5 \\n\\\n",
         Args{"-root", "-size", "5"}},
        {"  qoravex-blobs\\n\\\n", Args{}},
        // Not the saver, or a shell command line left alone.
        {"  GL: \t\t\t\tqoravex-blobsx --root\t\t\t    \\n\\\n", std::nullopt},
        {"  GL: \t\t\t\tnice qoravex-blobs --root\t\t    \\n\\\n", std::nullopt},
        {"  GL: \t\t\t\tqoravex-blobs --root; rm -rf ~\t\t    \\n\\\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindSaverEntryArguments(File(c.entry), kXScreenSaverProgram), c.arguments)
            << c.entry;
    }
    // Only the programs list counts.
    EXPECT_EQ(FindSaverEntryArguments("textProgram: qoravex-blobs --root\n", "qoravex-blobs"),
              std::nullopt);
    // Two entries on one line, the saver's the last, with no line ending at all.
    EXPECT_EQ(
        FindSaverEntryArguments("programs: maze -root \\n qoravex-blobs -root", "qoravex-blobs"),
        Args{"-root"});
}

TEST(XScreenSaverFileTest, ReplacesTheArgumentsOfEachOfTheSaversEntriesAndNothingElse) {
    const std::string before = File(
        "  GL: \"Qoravex Blobs\"\tqoravex-blobs --root --speed 30\t\t    \\n\\\n"
        "- GL: \t\t\t\t/usr/libexec/xscreensaver/qoravex-blobs --root\t    \\n\\\n");
    const std::optional<std::string> after =
        ReplaceSaverEntryArguments(before, kXScreenSaverProgram, {"--root", "--size", "7"});
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, File("  GL: \"Qoravex Blobs\"\tqoravex-blobs --root --size 7\t\t    \\n\\\n"
                           "- GL: \t\t\t\t/usr/libexec/xscreensaver/qoravex-blobs --root --size "
                           "7\t    \\n\\\n"));
    EXPECT_EQ(ReplaceSaverEntryArguments(File(""), kXScreenSaverProgram, {"--root"}), std::nullopt);
}

// The settings tool wraps an entry with options over lines, each but the last ended with a
// backslash (and wraps it again on any later save): the entry is read whole, and replaced whole
// on one line, so the old options never stay behind to win over the new ones.
TEST(XScreenSaverFileTest, EntriesWrappedOverLinesAreReadAndReplacedWhole) {
    const std::string wrapped =
        "  GL: \"Qoravex Blobs\"  qoravex-blobs --root --page-defaults --speed 20    \\\n"
        "\t\t\t\t  --size 40 --scheme earth --images --fps\t\t      \\n\\\n";
    const std::string file = File(wrapped);
    EXPECT_EQ(FindSaverEntryArguments(file, kXScreenSaverProgram),
              (Args{"--root", "--page-defaults", "--speed", "20", "--size", "40", "--scheme",
                    "earth", "--images", "--fps"}));
    const Args ours = {"--root", "--fps", "--page-defaults", "--scheme", "solar", "--no-images"};
    const std::optional<std::string> after =
        ReplaceSaverEntryArguments(file, kXScreenSaverProgram, ours);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after,
              File("  GL: \"Qoravex Blobs\"  qoravex-blobs --root --fps --page-defaults --scheme "
                   "solar --no-images\t\t      \\n\\\n"));
    EXPECT_EQ(FindSaverEntryArguments(*after, kXScreenSaverProgram), ours);
    // Wrapped over three lines, the last entry of the list (its value ends the resource).
    const std::string last =
        "programs: maze -root \\n\\\n"
        "  qoravex-blobs --root \\\n"
        "   --speed 5 \\\n"
        "   --size 7\n"
        "mode: one\n";
    EXPECT_EQ(FindSaverEntryArguments(last, kXScreenSaverProgram),
              (Args{"--root", "--speed", "5", "--size", "7"}));
    EXPECT_EQ(ReplaceSaverEntryArguments(last, kXScreenSaverProgram, {"--root"}),
              "programs: maze -root \\n\\\n  qoravex-blobs --root\nmode: one\n");
}

// The saver's entry is added first in the list of a file that lacks it; a user without a
// list of their own gets one that keeps every display mode of the system's list.
TEST(XScreenSaverFileTest, AnEntryIsAddedWhereTheListLacksIt) {
    const std::string systemDefaults =
        "*mode:\t\t\trandom\n"
        "*programs:\t\t\t\t\t\t\t      \\\n"
        "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
        "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
        "*pointerHysteresis:\t10\n";
    const Args ours = {"--root", "--page-defaults", "--images"};
    const std::string entry =
        "\\\n  GL: \"Qoravex Blobs\"\tqoravex-blobs --root --page-defaults --images\t\t    "
        "\\n\\\n";
    const struct {
        const char* what;
        std::string file;
        std::string added;
    } cases[] = {
        {"no file", "",
         "programs:" + entry +
             "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
             "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"},
        {"a file without a list", "mode: one\ntimeout: 0:10:00",
         "mode: one\ntimeout: 0:10:00\nprograms:" + entry +
             "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
             "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"},
        {"the tool's file", File(""),
         "# XScreenSaver Preferences File\nmode:\t\trandom\nprograms:" + entry +
             File("").substr(File("").find("programs:") + 9)},
        {"a list on one line", "programs: maze -root \\n\n",
         "programs:" + entry + " maze -root \\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string added = AddSaverEntry(c.file, systemDefaults, kXScreenSaverProgram, ours);
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(FindSaverEntryArguments(added, kXScreenSaverProgram), ours);
    }
    // Without the system's list the new list holds the saver alone.
    const std::string alone = AddSaverEntry("", "", kXScreenSaverProgram, ours);
    EXPECT_EQ(alone,
              "programs:\\\n  GL: \"Qoravex Blobs\"\tqoravex-blobs --root --page-defaults "
              "--images\t\t    \\n\n");
    EXPECT_EQ(FindSaverEntryArguments(alone, kXScreenSaverProgram), ours);
}

SettingsStore Store(int speed, int size, int scheme, int images) {
    SettingsStore store;
    store.Values.ResetToDefaults();
    store.Values.Set(kBlobsSpeed, speed);
    store.Values.Set(kBlobsSize, size);
    store.Values.Set(kSelectCubeMap, scheme);
    store.Values.Set(kShowImages, images);
    return store;
}

// The entry's arguments and the values the saver then uses, with the file holding 30, 40,
// Earth and pictures shown: the same rule the saver follows.
TEST(XScreenSaverFileTest, EntryArgumentsGiveTheValuesTheSaverUses) {
    struct Case {
        Args arguments;
        bool applies;
        int speed, size, scheme, images;
    };
    const Case cases[] = {
        {{"--root"}, true, 30, 40, 1, 1},
        {{"--root", "--page-defaults"}, true, 60, 90, 1, 1},
        {{"--root", "--page-defaults", "--speed", "5", "--scheme", "caramel", "--no-images"},
         true,
         5,
         90,
         3,
         0},
        {{"--root", "--size=100"}, true, 30, 100, 1, 1},
        {{"--root", "--speed", "500"}, false, 30, 40, 1, 1},
        {{"--configure"}, false, 30, 40, 1, 1},
    };
    for (const Case& c : cases) {
        SettingsStore store = Store(30, 40, 1, 1);
        EXPECT_EQ(ApplySaverEntryArguments(c.arguments, store), c.applies);
        EXPECT_EQ(store.Values.Get(kBlobsSpeed), c.speed);
        EXPECT_EQ(store.Values.Get(kBlobsSize), c.size);
        EXPECT_EQ(store.Values.Get(kSelectCubeMap), c.scheme);
        EXPECT_EQ(store.Values.Get(kShowImages), c.images);
    }
}

// What the dialog writes, and that reading it back gives the dialog's values whatever the
// entry held before: every value can be set, the page's defaults too.
TEST(XScreenSaverFileTest, ArgumentsForTheDialogsValuesReadBackAsThem) {
    const Args before[] = {
        {"--root"},
        {"--root", "--speed", "30", "-size=4", "--scheme", "rgb", "--images", "--fps"},
        {"-root", "--page-defaults", "--no-images", "-scheme=0"},
    };
    const SettingsStore dialogs[] = {Store(60, 90, 0, 0), Store(1, 100, 3, 1), Store(30, 40, 2, 1),
                                     Store(60, 90, -1, 1)};
    for (const Args& current : before) {
        for (const SettingsStore& dialog : dialogs) {
            const Args written = SaverEntryArgumentsFor(current, dialog);
            SettingsStore readBack = Store(77, 77, 2, 0);  // a settings file out of step
            ASSERT_TRUE(ApplySaverEntryArguments(written, readBack));
            EXPECT_EQ(readBack.Values.Get(kBlobsSpeed), dialog.Values.Get(kBlobsSpeed));
            EXPECT_EQ(readBack.Values.Get(kBlobsSize), dialog.Values.Get(kBlobsSize));
            EXPECT_EQ(readBack.Values.Get(kShowImages), dialog.Values.Get(kShowImages));
            const int scheme = dialog.Values.Get(kSelectCubeMap);
            // No scheme chosen: the entry leaves it to the settings file.
            EXPECT_EQ(readBack.Values.Get(kSelectCubeMap), scheme < 0 ? 2 : scheme);
        }
    }
    // As the settings page writes it: the sliders' defaults left out, other options kept.
    EXPECT_EQ(SaverEntryArgumentsFor({"--root", "--speed", "30", "--fps"}, Store(60, 90, 1, 0)),
              (Args{"--root", "--fps", "--page-defaults", "--scheme", "earth", "--no-images"}));
}

}  // namespace
