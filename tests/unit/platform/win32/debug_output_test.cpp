// The debugger output on Windows: what a debugger (or DebugView) shows of the program, the
// only trace a GUI program leaves of a picture it skipped.

#include <gtest/gtest.h>

#include <string>

#include "blobs/user_textures.h"
#include "support/debug_output.h"

namespace {

TEST(DebugOutput, APictureThatCannotBeLoadedIsSaidThere) {
    test_support::DebugOutputCapture debugOutput;
    // Without a device no picture loads: the message is the one of every failed picture.
    EXPECT_FALSE(UserTextures::Instance().AddTexture("C:\\missing\\picture.jpg"));
    EXPECT_EQ(debugOutput.Text(), "Failed to load texture. UserTextures::AddTexture ()\n");
}

}  // namespace
