// Dropped names that only Linux makes here: a FIFO, a symbolic link, file:// URIs of
// absolute POSIX paths.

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

}  // namespace
