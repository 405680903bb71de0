// Names that only Linux makes here: dropped FIFOs and symbolic links, file:// URIs of absolute
// POSIX paths, a settings name that links to a device, a FIFO or a folder, file names holding
// line feeds.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../config_commands_fixture.h"
#include "settings/settings_file.h"

namespace {

using namespace config_test;

TEST_F(ConfigCommandsTest, DropAddsRegularPictureFilesOnlyAndLeavesShowImages) {
    Open("");
    const Paths files = {dir.File("a.JPG"), dir.File("b.Tif"), dir.File("c.gif"),
                         dir.File("e.jpeg"), dir.File("noext")};
    for (const std::string& file : files) {
        WriteBytes(file, "picture");
    }
    std::filesystem::create_directory(dir.File("folder.jpg"));
    mkfifo(dir.File("pipe.png").c_str(), 0600);
    std::filesystem::create_symlink(files[0], dir.File("link.png"));
    Paths dropped = files;
    dropped.insert(dropped.end(), {dir.File("folder.jpg"), dir.File("pipe.png"),
                                   dir.File("missing.png"), dir.File("link.png")});
    commands.DropFiles(dropped);
    EXPECT_EQ(controls.items, (Paths{files[0], files[1], dir.File("link.png")}));
    EXPECT_EQ(store.Pictures.All(), controls.items);
    EXPECT_FALSE(controls.showImages);
    controls.showImages = true;
    commands.ShowImagesChanged();
    commands.DropUriList("file://" + files[1] + "\r\nhttp://host" + files[1] + "\r\n");
    EXPECT_EQ(controls.items.back(), files[1]);
    EXPECT_EQ(controls.items.size(), 4u);
    EXPECT_TRUE(controls.showImages);
    EXPECT_TRUE(controls.notAdded.empty());
}

// The settings file holds one picture a line: a name with a line feed in it cannot be stored
// (it would come back as other names, or as value lines), so neither Add nor a drop takes
// it; the others are listed and the file reads back as written.
TEST_F(ConfigCommandsTest, PictureNamesHoldingLineFeedsAreNotTaken) {
    Open(SettingsText({}, "BlobsSpeed 5\r\n"));
    const Paths hostile = {dir.File("a.png\nBlobsSpeed 100"),
                           dir.File("b.png\r\n#Picture Info _ end\r\nShowImages 0")};
    const Paths plain = {dir.File("c.png"), dir.File("d\rd.png")};
    for (const std::string& file : {hostile[0], hostile[1], plain[0], plain[1]}) {
        WriteBytes(file, "picture");
    }
    Choose({hostile[0], plain[0], hostile[1]});
    commands.AddPicturesCommand();
    commands.DropFiles({hostile[1], plain[1]});
    commands.DropUriList("file://" + dir.File("a.png%0ABlobsSpeed%20100") + "\r\n");
    EXPECT_EQ(controls.items, plain);
    EXPECT_TRUE(controls.notAdded.empty());
    ASSERT_TRUE(commands.OkCommand(path));
    SettingsStore back;
    ASSERT_TRUE(ReadSettingsFile(back, path));
    EXPECT_EQ(back.Pictures.All(), plain);
    EXPECT_EQ(back.Values.Get(kBlobsSpeed), 5);
    EXPECT_EQ(back.Values.Get(kShowImages), 1);
}

// A settings name that leads to a device, a FIFO or a folder (a link to /dev/zero) cannot be
// read whole either: the user is told, and OK never writes into what the name leads to.
TEST_F(ConfigCommandsTest, NameOfADeviceOrFolderIsNeverWrittenInto) {
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);
    for (const std::string& target : {std::string("/dev/zero"), fifo, folder}) {
        SCOPED_TRACE(target);
        const std::string link = dir.File("Blobs.scr.settings.link");
        std::filesystem::remove(link);
        std::filesystem::create_symlink(target, link);
        FakeControls shown;
        SettingsStore shownStore;
        config::ConfigCommands open(shown, shownStore);
        open.Initialise(link);
        ASSERT_EQ(shown.notWhole.size(), 1u);
        EXPECT_EQ(shown.notWhole[0], link + ": Not a regular file");
        EXPECT_FALSE(open.OkCommand(link));
        EXPECT_EQ(shown.notWhole.size(), 2u);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
