// Names that only Linux makes here: dropped FIFOs and symbolic links, file:// URIs of absolute
// POSIX paths, a settings name that links to a device, a FIFO or a folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../config_commands_fixture.h"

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
