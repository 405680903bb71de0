// The GTK file chooser's answers: which names are pictures, and which folder to show instead.

#include "config/picture_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/portable_test.h"

namespace {

namespace fs = std::filesystem;

class PictureFilesTest : public ::testing::Test {
  protected:
    PictureFilesTest() {
        dir_ = test_support::MakeTempFolder("blobs-chosen-");
        fs::create_directories(dir_ / "many");
        for (const char* name : {"many/p1.png", "many/p2.png", "a.png"}) {
            std::ofstream(dir_ / name) << "picture";
        }
    }
    ~PictureFilesTest() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// The file chooser's answer: only regular files are pictures; an answer without one names the
// folder to show instead.
TEST_F(PictureFilesTest, OnlyRegularFilesAndOtherwiseTheFolderToOpen) {
    const struct {
        std::vector<std::string> answer;
        std::vector<std::string> files;
        std::string folder;
    } cases[] = {
        {{Path("a.png"), Path("many/p1.png")}, {Path("a.png"), Path("many/p1.png")}, ""},
        // GTK's inline completion of "many/" with the files' common prefix.
        {{Path("many/p")}, {}, Path("many")},
        {{Path("many/")}, {}, Path("many/")},
        {{Path("no/such/name.png")}, {}, dir_.string()},
        // Files that vanished from a multiple selection are left out.
        {{Path("gone.png"), Path("many/p2.png")}, {Path("many/p2.png")}, ""},
        {{}, {}, ""},
        {{"relative.png"}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.empty() ? "nothing" : c.answer[0]);
        const config::ChosenPaths chosen = config::ExamineChosenPaths(c.answer);
        EXPECT_EQ(chosen.files, c.files);
        EXPECT_EQ(chosen.folderToOpen, c.folder);
    }
    EXPECT_FALSE(config::IsRegularFile(Path("many")));
    EXPECT_TRUE(config::IsRegularFile(Path("a.png")));
}

}  // namespace
