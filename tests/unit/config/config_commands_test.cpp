#include "config/config_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config_commands_fixture.h"
#include "fake_controls.h"
#include "settings/settings_file.h"
#include "settings/xscreensaver_file.h"
#include "support/portable_test.h"
#include "support/scratch_log.h"

namespace {

using namespace config_test;

TEST_F(ConfigCommandsTest, OpenShowsTheFileAndSlidersReportWhatTheyShow) {
    // Values outside a control's range are pulled in: speed 0 shows as 1 and size 250 as 100.
    // Scheme 7 matches no entry and shows as no selection, -1. ShowImages 5 checks the box just as
    // 1 does.
    struct Case {
        std::string values;
        int speed, size;
        bool showImages;
        int scheme;
        std::int32_t storedSpeed, storedShow;
    } cases[] = {
        {"", 60, 90, false, 0, 60, 0},  // no value lines: the defaults
        {"BlobsSpeed 0\r\nBlobsSize 250\r\nShowImages 5\r\nSelectCubeMap 7\r\n", 1, 100, true, -1,
         1, 5},
        {"BlobsSpeed 33\r\nBlobsSize 44\r\nShowImages 1\r\nSelectCubeMap 3\r\n", 33, 44, true, 3,
         33, 1},
        {"SelectCubeMap -1\r\n", 60, 90, false, -1, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        FakeControls fresh;
        SettingsStore freshStore;
        config::ConfigCommands open(fresh, freshStore);
        WriteBytes(path, SettingsText({"/a.png"}, c.values));
        open.Initialise(path);
        EXPECT_EQ(fresh.items, Paths{"/a.png"});
        EXPECT_EQ(fresh.speed, c.speed);
        EXPECT_EQ(fresh.size, c.size);
        EXPECT_EQ(fresh.showImages, c.showImages);
        EXPECT_EQ(fresh.scheme, c.scheme);
        // The sliders' report stores what they show; Show images is not written back.
        EXPECT_EQ(freshStore.Values.Get(kBlobsSpeed), c.storedSpeed);
        EXPECT_EQ(freshStore.Values.Get(kBlobsSize), c.size);
        EXPECT_EQ(freshStore.Values.Get(kShowImages), c.storedShow);
    }
}

TEST_F(ConfigCommandsTest, OkStoresTheShownValuesAndNoSchemeAsMinusOne) {
    Open(SettingsText({"/a.png"}, "BlobsSpeed 0\r\nSelectCubeMap 7\r\n"));
    ASSERT_TRUE(commands.OkCommand(path));
    // Speed 0 was raised to 1 on opening and the unknown scheme 7 became -1. Size and ShowImages
    // were not in the file, so their defaults are written.
    EXPECT_EQ(ReadBytes(path), SettingsText({"/a.png"},
                                            "BlobsSpeed 1\r\nBlobsSize 90\r\nShowImages 0\r\n"
                                            "SelectCubeMap -1\r\n"));
    controls.speed = 77;
    // Setting the fake's field moves the slider without telling anyone; this call is the report
    // that brings the value into the store.
    commands.SpeedChanged();
    controls.size = 12;
    commands.SizeChanged();
    // The scheme has no report of its own: OkCommand takes it from the control when it saves.
    controls.scheme = 2;
    controls.showImages = true;
    commands.ShowImagesChanged();
    ASSERT_TRUE(commands.OkCommand(path));
    EXPECT_EQ(ReadBytes(path), SettingsText({"/a.png"},
                                            "BlobsSpeed 77\r\nBlobsSize 12\r\nShowImages 1\r\n"
                                            "SelectCubeMap 2\r\n"));
    EXPECT_TRUE(controls.errors.empty());
}

TEST_F(ConfigCommandsTest, FailedSaveTellsTheUserAndKeepsTheFile) {
    Open(SettingsText({}, "BlobsSpeed 5\r\n"));
    const std::string before = ReadBytes(path);
    controls.speed = 50;
    commands.SpeedChanged();
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    EXPECT_FALSE(commands.OkCommand(path));
    ASSERT_EQ(controls.errors.size(), 1u);
    EXPECT_EQ(controls.errors[0], path + ": " + std::strerror(EACCES));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(store.Values.Get(kBlobsSpeed), 50) << "the choices are kept";
}

// With XScreenSaver's file: the dialog opens on the values its entry makes the saver use, and
// OK writes its own into the entry. A bad entry shows the settings file's values and is
// mended by OK; an entry that cannot be written is reported, the settings file still saved.
TEST_F(ConfigCommandsTest, XScreenSaverEntryIsShownAndKeptInStep) {
    const std::string xscreensaver = dir.File(".xscreensaver");
    const auto entry = [](const std::string& arguments) {
        return "mode: one\nprograms: \\\n  maze -root \\n\\\n  GL: \"Qoravex Blobs\" "
               "qoravex-blobs " +
               arguments + " \\n\n";
    };
    commands.UseXScreenSaverFile(xscreensaver);
    const std::string values =
        "BlobsSpeed 30\r\nBlobsSize 40\r\nShowImages 0\r\nSelectCubeMap 1\r\n";

    WriteBytes(xscreensaver, entry("--root --page-defaults --size 7 --scheme rgb"));
    Open(SettingsText({}, values));
    EXPECT_EQ(controls.speed, 60);  // the page's default: the option is left out
    EXPECT_EQ(controls.size, 7);
    EXPECT_EQ(controls.scheme, 2);
    controls.speed = 99;
    commands.SpeedChanged();
    ASSERT_TRUE(commands.OkCommand(path));
    EXPECT_EQ(ReadBytes(xscreensaver),
              entry("--root --page-defaults --speed 99 --size 7 --scheme rgb --no-images"));
    EXPECT_EQ(ReadBytes(path), SettingsText({},
                                            "BlobsSpeed 99\r\nBlobsSize 7\r\nShowImages 0\r\n"
                                            "SelectCubeMap 2\r\n"));

    WriteBytes(xscreensaver, entry("--root --speed 500"));
    store = SettingsStore();
    Open(SettingsText({}, values));
    EXPECT_EQ(controls.speed, 30);
    ASSERT_TRUE(commands.OkCommand(path));
    EXPECT_EQ(ReadBytes(xscreensaver),
              entry("--root --page-defaults --speed 30 --size 40 --scheme earth --no-images"));

    std::filesystem::permissions(xscreensaver, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
    controls.size = 41;
    commands.SizeChanged();
    EXPECT_FALSE(commands.OkCommand(path));
    ASSERT_EQ(controls.errors.size(), 1u);
    EXPECT_EQ(controls.errors[0], xscreensaver + ": " + std::strerror(EACCES));
    EXPECT_NE(ReadBytes(path).find("BlobsSize 41\r\n"), std::string::npos);
}

// An installed saver that XScreenSaver's list lacks (no file yet, or one the settings tool
// wrote before the package came) is added to it by OK; a disabled entry stays disabled.
TEST_F(ConfigCommandsTest, OkAddsTheSaverToXScreenSaversListWhenItIsMissing) {
    const std::string xscreensaver = dir.File(".xscreensaver");
    commands.UseXScreenSaverFile(xscreensaver);
    const std::string values =
        "BlobsSpeed 30\r\nBlobsSize 40\r\nShowImages 0\r\nSelectCubeMap 1\r\n";
    const Paths written = {"--root", "--page-defaults", "--speed", "30",         "--size",
                           "40",     "--scheme",        "earth",   "--no-images"};
    for (const std::string& before :
         {std::string(), std::string("mode: random\nprograms: \\\n  maze -root \\n\n")}) {
        SCOPED_TRACE(before);
        std::filesystem::remove(xscreensaver);
        if (!before.empty()) {
            WriteBytes(xscreensaver, before);
        }
        store = SettingsStore();
        Open(SettingsText({}, values));
        ASSERT_TRUE(commands.OkCommand(path));
        const std::string after = ReadBytes(xscreensaver);
        EXPECT_EQ(FindSaverEntryArguments(after, kXScreenSaverProgram), written);
        EXPECT_NE(after.find("GL: \"Qoravex Blobs\""), std::string::npos);
        if (!before.empty()) {
            EXPECT_NE(after.find("  maze -root \\n\n"), std::string::npos) << after;
        }
        // The user is told, once per OK that added it; a second OK finds it listed.
        EXPECT_EQ(controls.addedTo, Paths{xscreensaver});
        ASSERT_TRUE(commands.OkCommand(path));
        EXPECT_EQ(controls.addedTo, Paths{xscreensaver});
        controls.addedTo.clear();
    }
    const std::string disabled = "programs: \\\n- GL: qoravex-blobs --root \\n\n";
    WriteBytes(xscreensaver, disabled);
    store = SettingsStore();
    Open(SettingsText({}, values));
    ASSERT_TRUE(commands.OkCommand(path));
    EXPECT_EQ(ReadBytes(xscreensaver),
              "programs: \\\n- GL: qoravex-blobs --root --page-defaults --speed 30 --size 40 "
              "--scheme earth --no-images \\n\n");
    EXPECT_TRUE(controls.addedTo.empty()) << "a disabled entry was the user's own choice";

    // An addition that cannot be written (its folder is gone) is an error, not news.
    const std::string unwritable = dir.File("gone") + "/.xscreensaver";
    commands.UseXScreenSaverFile(unwritable);
    store = SettingsStore();
    Open(SettingsText({}, values));
    EXPECT_FALSE(commands.OkCommand(path));
    ASSERT_EQ(controls.errors.size(), 1u);
    EXPECT_EQ(controls.errors[0].rfind(unwritable + ": ", 0), 0u) << controls.errors[0];
    EXPECT_TRUE(controls.addedTo.empty());
}

// XScreenSaver's file is there but cannot be read whole (a folder under its name, a file
// larger than any it writes): OK leaves it as it is and says so, where it used to report
// success while XScreenSaver went on with other values; the settings file is saved.
TEST_F(ConfigCommandsTest, XScreenSaverFileNotReadWholeIsToldAndLeftAsItIs) {
    const std::string xscreensaver = dir.File(".xscreensaver");
    commands.UseXScreenSaverFile(xscreensaver);
    std::string large = "programs: qoravex-blobs --root \\n\n";
    large.resize(kMaxSettingsFileBytes + 1, '!');
    // The reason as the platform gives it; for a folder it differs by platform (its open
    // fails on Windows), so only that there is one is checked.
    const struct {
        const char* what;
        bool folder;
        std::string reason;
    } cases[] = {
        {"a folder", true, ""},
        {"too large", false, std::make_error_code(std::errc::file_too_large).message()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(xscreensaver);
        if (c.folder) {
            std::filesystem::create_directory(xscreensaver);
        } else {
            WriteBytes(xscreensaver, large);
        }
        controls.errors.clear();
        store = SettingsStore();
        Open(SettingsText({}, "BlobsSpeed 30\r\n"));
        controls.speed = 44;
        commands.SpeedChanged();
        EXPECT_FALSE(commands.OkCommand(path));
        ASSERT_EQ(controls.errors.size(), 1u);
        EXPECT_EQ(controls.errors[0].rfind(xscreensaver + ": " + c.reason, 0), 0u)
            << controls.errors[0];
        EXPECT_GT(controls.errors[0].size(), xscreensaver.size() + 2);
        EXPECT_TRUE(controls.addedTo.empty());
        EXPECT_NE(ReadBytes(path).find("BlobsSpeed 44\r\n"), std::string::npos);
        if (c.folder) {
            EXPECT_TRUE(std::filesystem::is_directory(xscreensaver));
        } else {
            EXPECT_TRUE(ReadBytes(xscreensaver) == large);
        }
    }
}

// Files that XScreenSaver 6.06's settings tool wrote itself (Debian 12): the saver's page
// saved with speed 20 and Earth colours, which wraps the entry over two lines, then "Blank
// After" changed, which writes the file again. The dialog shows what the saver runs, and OK
// replaces the entry's options, the rest of the file byte for byte.
TEST_F(ConfigCommandsTest, FilesWrittenBySettingsToolShowWhatTheSaverRunsAndOkReplacesIt) {
    const std::string fixtures = BLOBS_SOURCE_DIR "/tests/unit/config/fixtures/";
    const std::string wrapped =
        "  GL: \t       \"Qoravex Blobs\" \tqoravex-blobs --root "
        "--page-defaults\t      \\\n\t\t\t\t  --speed 20 --scheme "
        "earth\t\t    \\n\\\n";
    const std::string xscreensaver = dir.File(".xscreensaver");
    commands.UseXScreenSaverFile(xscreensaver);
    for (const char* name :
         {"xscreensaver_after_page_save.txt", "xscreensaver_after_blank_after_save.txt"}) {
        SCOPED_TRACE(name);
        const std::string written = ReadBytes(fixtures + name);
        const size_t at = written.find(wrapped);
        ASSERT_NE(at, std::string::npos) << "the tool's wrapped entry";
        WriteBytes(xscreensaver, written);
        store = SettingsStore();
        // The dialog's own file says otherwise: what XScreenSaver runs wins.
        Open(SettingsText({},
                          "BlobsSpeed 60\r\nBlobsSize 30\r\nShowImages 1\r\nSelectCubeMap 0\r\n"));
        EXPECT_EQ(controls.speed, 20);
        EXPECT_EQ(controls.size, 90);  // left out by the page: its default
        EXPECT_EQ(controls.scheme, 1);
        EXPECT_TRUE(controls.showImages);  // "as configured": the dialog's own value

        controls.speed = 33;
        commands.SpeedChanged();
        ASSERT_TRUE(commands.OkCommand(path));
        const std::string after = ReadBytes(xscreensaver);
        EXPECT_EQ(after, written.substr(0, at) +
                             "  GL: \t       \"Qoravex Blobs\" \tqoravex-blobs --root "
                             "--page-defaults --speed 33 --scheme earth --images\t\t    \\n\\\n" +
                             written.substr(at + wrapped.size()));
        EXPECT_TRUE(controls.addedTo.empty());
        EXPECT_TRUE(controls.errors.empty());
    }
}

TEST_F(ConfigCommandsTest, AddStartsInTheFolderOfTheLastMultipleSelection) {
    Open("");
    // The folder an Add opens in was settled by the steps before it. The pair chosen from /two/
    // first counts at the next Add, which is cancelled and leaves it in force for the one after.
    struct Step {
        std::optional<Paths> chosen;  // nothing: the user cancels
        std::string startsIn;         // the folder this Add opens in
    } steps[] = {
        {Paths{"/one/a.png"}, ""},
        {Paths{"/two/b.png", "/two/c.JPG"}, ""},
        {std::nullopt, "/two/"},
        {Paths{"/three/d.bmp"}, "/two/"},  // a single selection keeps the folder
        {Paths{"/four/e.tif", "/four/f.tiff", "/four/g.png"}, "/two/"},
        {Paths{"/x.png"}, "/four/"},
    };
    Paths expected;
    for (const Step& step : steps) {
        // Every Add has to repaint, the cancelled one too, so the count is taken before each step.
        const int repaints = controls.repaints;
        if (step.chosen) {
            Choose(*step.chosen);
            expected.insert(expected.end(), step.chosen->begin(), step.chosen->end());
        }
        commands.AddPicturesCommand();
        EXPECT_EQ(controls.chooserFolders.back(), step.startsIn);
        EXPECT_GT(controls.repaints, repaints);
    }
    EXPECT_EQ(controls.items, expected);
    EXPECT_EQ(store.Pictures.All(), expected);
}

TEST_F(ConfigCommandsTest, AddChecksShowImagesAndAllowsDuplicates) {
    Open("");
    commands.AddPicturesCommand();  // cancelled: nothing added, nothing checked
    EXPECT_FALSE(controls.showImages);
    EXPECT_EQ(store.Values.Get(kShowImages), 0);
    Choose({"/same.png"});
    Choose({"/same.png"});
    commands.AddPicturesCommand();
    commands.AddPicturesCommand();
    EXPECT_EQ(controls.items, (Paths{"/same.png", "/same.png"}));
    EXPECT_TRUE(controls.showImages);
    // Unlike opening a file, adding pictures checks the box and stores the value at once.
    EXPECT_EQ(store.Values.Get(kShowImages), 1);
}

TEST_F(ConfigCommandsTest, RemoveSelectsTheItemBeforeAndClearsShowImagesWhenEmpty) {
    // After a removal the item before the removed one is selected, but never an index below 0:
    // removing 2 selects 1, and removing 0 selects the new item 0.
    struct Case {
        int selected;
        Paths left;
        int selectedAfter;
    } cases[] = {
        {-1, {"0", "1", "2"}, 0},  // no selection: nothing removed, the first item selected
        {0, {"1", "2"}, 0},
        {1, {"0", "2"}, 0},
        {2, {"0", "1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        FakeControls fresh;
        SettingsStore freshStore;
        config::ConfigCommands open(fresh, freshStore);
        WriteBytes(path, SettingsText({"0", "1", "2"}, "ShowImages 1\r\n"));
        open.Initialise(path);
        fresh.selection = c.selected;
        open.RemovePictureCommand();
        EXPECT_EQ(fresh.items, c.left);
        EXPECT_EQ(freshStore.Pictures.All(), c.left);
        EXPECT_EQ(fresh.selection, c.selectedAfter);
        // Pictures are left in every case, so the box stays checked; it is cleared when the last
        // one goes, as below.
        EXPECT_TRUE(fresh.showImages);
    }
    Open(SettingsText({"only"}, "ShowImages 1\r\n"));
    controls.selection = 0;
    commands.RemovePictureCommand();
    EXPECT_TRUE(controls.items.empty());
    EXPECT_FALSE(controls.showImages);
    EXPECT_EQ(store.Values.Get(kShowImages), 0);
    commands.RemovePictureCommand();  // an empty list: nothing happens
    EXPECT_EQ(controls.selection, -1);
}

TEST_F(ConfigCommandsTest, RemoveAllThenShowImagesByHandStoresOneWithNoPictures) {
    Open(SettingsText({"/a.png", "/b.png"}, "ShowImages 1\r\n"));
    // Clears the list, the store and the box together, as removing the last picture does.
    commands.RemoveAllPicturesCommand();
    EXPECT_TRUE(controls.items.empty());
    EXPECT_EQ(store.Pictures.GetCount(), 0u);
    EXPECT_FALSE(controls.showImages);
    // The box can be checked by hand without any pictures, and that 1 is saved as it is; OK does
    // not correct it.
    controls.showImages = true;
    commands.ShowImagesChanged();
    ASSERT_TRUE(commands.OkCommand(path));
    EXPECT_EQ(ReadBytes(path), SettingsText({},
                                            "BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 1\r\n"
                                            "SelectCubeMap 0\r\n"));
}

TEST_F(ConfigCommandsTest, ListHoldsTwentyOneItemIStaysPictureIAndTheRestIsTold) {
    // Added one by one: the 22nd and later are neither listed nor stored, and each Add tells
    // the user so.
    Open("");
    // With room for 21, the last four of 25 Adds each have one picture too many, hence four
    // messages of 1.
    for (const std::string& p : Numbered(25)) {
        Choose({p});
        commands.AddPicturesCommand();
    }
    EXPECT_EQ(controls.items, Numbered(21));
    EXPECT_EQ(store.Pictures.All(), Numbered(21));
    EXPECT_EQ(controls.notAdded, (std::vector<int>{1, 1, 1, 1}));
    // Dropped: the same limit, told once per drop with the count left out.
    controls.selection = 0;
    // Frees one place: of the three files dropped next one fits and two are reported.
    commands.RemovePictureCommand();
    const Paths dropped = {dir.File("x.png"), dir.File("y.png"), dir.File("z.png")};
    for (const std::string& file : dropped) {
        // DropFiles takes existing regular files alone, so these have to be on disk; the paths
        // given to Add above need not exist.
        WriteBytes(file, "picture");
    }
    commands.DropFiles(dropped);
    EXPECT_EQ(controls.items.size(), 21u);
    EXPECT_EQ(controls.items.back(), dropped[0]);
    EXPECT_EQ(store.Pictures.All(), controls.items);
    EXPECT_EQ(controls.notAdded.back(), 2);
    // Many at once: one message with the count.
    commands.RemoveAllPicturesCommand();
    Choose(Numbered(25));
    commands.AddPicturesCommand();
    EXPECT_EQ(controls.items, Numbered(21));
    EXPECT_EQ(controls.notAdded.back(), 4);
    // Four single Adds, one drop and one large Add make six messages.
    EXPECT_EQ(controls.notAdded.size(), 6u);
}

TEST_F(ConfigCommandsTest, FileWithMorePicturesKeepsTheUnlistedOnesThroughPreviewAndOk) {
    const Paths file = Numbered(25);
    Open(SettingsText(file, ""));
    EXPECT_EQ(controls.items, Numbered(21));
    // The list stops at 21 while the store keeps all 25, so the indices from 21 on have no item in
    // the list.
    EXPECT_EQ(store.Pictures.All(), file);
    EXPECT_TRUE(controls.notAdded.empty()) << "opening a file adds nothing";
    controls.selection = 3;
    // Leaves 20 items listed and 24 pictures stored; no unlisted picture moves up into the free
    // place.
    commands.RemovePictureCommand();
    Choose({"/new.png"});
    // The new picture has to go into the store at index 20, ahead of the four unlisted ones. Put
    // at the store's end it would no longer match the list's last item.
    commands.AddPicturesCommand();
    for (int i = 0; i < controls.ListCount(); ++i) {
        EXPECT_EQ(store.Pictures.Get(static_cast<size_t>(i)), controls.items[i]) << i;
    }
    EXPECT_EQ(controls.items.back(), "/new.png");
    EXPECT_EQ(store.Pictures.GetCount(), 25u);
    const Paths kept = store.Pictures.All();
    // The preview shows exactly the listed pictures; the store keeps the unlisted ones, and
    // OK afterwards writes all of them.
    const config::PreviewSettings preview = commands.ReadPreviewSettings();
    EXPECT_EQ(preview.pictures, controls.items);
    EXPECT_EQ(store.Pictures.All(), kept);
    ASSERT_TRUE(commands.OkCommand(path));
    // A separate store, so the comparison shows what the file holds and not what is still in
    // memory.
    SettingsStore back;
    ASSERT_TRUE(ReadSettingsFile(back, path));
    EXPECT_EQ(back.Pictures.All(), kept);
}

// A settings file that exists but cannot be read whole is never replaced: the user hears of
// it on opening and again on OK, which writes nothing. A missing file is no such case.
TEST_F(ConfigCommandsTest, FileNotReadWholeIsNeverOverwritten) {
    std::string large = SettingsText(Numbered(10), "BlobsSpeed 5\r\n");
    // One byte over the limit. The front of the file is still good settings text, yet none of its
    // ten pictures may appear in the list.
    large.resize(kMaxSettingsFileBytes + 1, '#');
    Open(large);
    ASSERT_EQ(controls.notWhole.size(), 1u);
    EXPECT_EQ(controls.notWhole[0],
              path + ": " + std::make_error_code(std::errc::file_too_large).message());
    EXPECT_TRUE(controls.items.empty());
    EXPECT_FALSE(commands.OkCommand(path));
    EXPECT_EQ(controls.notWhole.size(), 2u);
    // A file not read whole has its own message and is not also told as a failed save.
    EXPECT_TRUE(controls.errors.empty());
    EXPECT_EQ(ReadBytes(path), large);

    FakeControls fresh;
    SettingsStore freshStore;
    config::ConfigCommands open(fresh, freshStore);
    // A missing file has nothing that could be lost, so OK may create it.
    open.Initialise(dir.File("missing.settings"));
    EXPECT_TRUE(fresh.notWhole.empty());
    EXPECT_TRUE(open.OkCommand(dir.File("missing.settings")));
}

TEST_F(ConfigCommandsTest, PreviewReadsTheControlsNotTheStore) {
    Open(SettingsText({"/a.png", "/b.png"}, "BlobsSpeed 10\r\nShowImages 1\r\n"));
    // Without SpeedChanged the store still holds 10, so the two sources differ and the result
    // shows which one was read.
    controls.speed = 100;  // moved without a report
    controls.size = 50;
    controls.scheme = -1;
    controls.showImages = false;
    controls.items.pop_back();
    const config::PreviewSettings preview = commands.ReadPreviewSettings();
    // The preview gets converted values: speed 100 becomes a divisor of 1000 and size 50 a scale
    // of 0.5.
    EXPECT_EQ(preview.values.speedDivisor, 1000.0f);
    EXPECT_EQ(preview.values.blobScale, 0.5f);
    EXPECT_EQ(preview.values.schemeIndex, -1);
    EXPECT_EQ(preview.values.showUserPictures, 0);
    // The picture taken out of the control alone is missing here too, so the list is read from the
    // control as well.
    EXPECT_EQ(preview.pictures, Paths{"/a.png"});
    EXPECT_EQ(store.Values.Get(kBlobsSpeed), 10) << "the store's values are not touched";
}

// The rule behind the folder that Add opens in: two or more paths give their folder with its
// trailing slash, while one path, or none after a cancel, keeps the folder passed in.
TEST(NextAddFolder, FolderOfAMultipleSelection) {
    EXPECT_EQ(config::NextAddFolder({}, "/keep/"), "/keep/");
    EXPECT_EQ(config::NextAddFolder({"/a/b.png"}, "/keep/"), "/keep/");
    EXPECT_EQ(config::NextAddFolder({"/a/b.png", "/a/c.png"}, "/keep/"), "/a/");
    // For files in the root the folder is the slash itself, not an empty string.
    EXPECT_EQ(config::NextAddFolder({"/b.png", "/c.png"}, ""), "/");
}

}  // namespace
