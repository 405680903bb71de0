// Picture paths that name no regular file, which only Linux can make here (a FIFO, an endless
// device).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../loaders_fixture.h"

namespace gfx_test {
namespace {

using namespace gfx;

// Names that are not regular files fail at once as pictures: a FIFO without a writer (which an
// ordinary open waits on for good), an endless device, a directory.
TEST_F(LoadersTest, PicturePathsThatAreNoFilesFailWithoutWaiting) {
    const std::string fifo = ::testing::TempDir() + "gfx_loader_fifo_" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), ::testing::TempDir()}) {
        SCOPED_TRACE(path);
        Texture* texture = nullptr;
        EXPECT_FALSE(CreateTextureFromFileAtMost(device_, path, 100, 100, nullptr, &texture));
        EXPECT_FALSE(CreateTextureFromFileEx(device_, path, 0, 0, 1, 0, FMT_UNKNOWN, POOL_DEFAULT,
                                             DEFAULT, DEFAULT, 0, nullptr, &texture));
        EXPECT_EQ(texture, nullptr);
    }
    std::remove(fifo.c_str());
}

}  // namespace
}  // namespace gfx_test
