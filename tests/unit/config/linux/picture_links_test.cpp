// The file chooser's answer with names that only Linux makes here: a FIFO, symbolic links to
// a file and to a folder, a missing folder at the top of an absolute POSIX path.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "config/picture_files.h"
#include "support/portable_test.h"

namespace {

namespace fs = std::filesystem;

TEST(PictureFilesLinux, LinksToFilesArePicturesAndPipesAndLinkedFoldersAreNot) {
    const fs::path dir = test_support::MakeTempFolder("blobs-chosen-");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir / "many");
    std::ofstream(dir / "a.png") << "picture";
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    fs::create_symlink(dir / "a.png", dir / "link.png");
    fs::create_symlink(dir / "many", dir / "folder-link");
    const auto path = [&](const char* name) { return (dir / name).string(); };
    const struct {
        std::vector<std::string> answer;
        std::vector<std::string> files;
        std::string folder;
    } cases[] = {
        {{path("a.png"), path("link.png")}, {path("a.png"), path("link.png")}, ""},
        {{path("folder-link")}, {}, path("folder-link")},
        {{path("pipe.png")}, {}, dir.string()},
        {{"/no-such-top-level/x.png"}, {}, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer[0]);
        const config::ChosenPaths chosen = config::ExamineChosenPaths(c.answer);
        EXPECT_EQ(chosen.files, c.files);
        EXPECT_EQ(chosen.folderToOpen, c.folder);
    }
    EXPECT_TRUE(config::IsRegularFile(path("link.png")));
    EXPECT_FALSE(config::IsRegularFile(path("pipe.png")));
    fs::remove_all(dir);
}

}  // namespace
