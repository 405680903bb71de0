// How many threads the software rasterizer draws with, by frame size, and that a user's
// LP_NUM_THREADS is left alone.

#include "gfx/drawing_threads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(DrawingThreads, ByFrameSizeAndCores) {
    struct Case {
        uint64_t pixels;
        unsigned cores, threads;
    };
    const Case cases[] = {
        {320 * 240, 8, 0},   {1920 * 1080, 2, 0}, {1920 * 1200, 16, 0}, {1920 * 1201, 16, 2},
        {2560 * 1440, 8, 2}, {3840 * 2160, 8, 4}, {3840 * 2160, 2, 2},  {7680 * 4320, 64, 15},
        {3840 * 2160, 0, 1},  // no core count known: one thread
    };

    for (const Case& c : cases) {
        EXPECT_EQ(gfx::SoftwareDrawingThreads(c.pixels, c.cores), c.threads)
            << c.pixels << " pixels, " << c.cores << " cores";
    }
}

TEST(DrawingThreads, SetsTheVariableUnlessTheUserDid) {
    unsetenv("LP_NUM_THREADS");
    EXPECT_EQ(gfx::ChooseSoftwareDrawingThreads(1920, 1080), 0);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "0");
    // A later, larger frame may change what this process set.
    const int large = gfx::ChooseSoftwareDrawingThreads(7680, 4320);
    EXPECT_GE(large, 1);
    EXPECT_EQ(std::getenv("LP_NUM_THREADS"), std::to_string(large));
    // The user's value stands.
    setenv("LP_NUM_THREADS", "3", 1);
    EXPECT_EQ(gfx::ChooseSoftwareDrawingThreads(1920, 1080), -1);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
    unsetenv("LP_NUM_THREADS");
}

}  // namespace
