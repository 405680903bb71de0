#include "shell/screen_saver.h"

#include <gtest/gtest.h>

#include "platform/logger.h"
#include "shell/shell_state.h"

namespace {

// No saver window exists here, so every set-up step fails and the render thread ends in the
// error screen (or at once, without a display); what is checked is the lifecycle around it.
TEST(ScreenSaverProcTest, CreateStartsTheRenderThreadAndDestroyJoinsIt) {
    WorkSpace::Logger::RedirectInstance(testing::TempDir() + "screen_saver_test_log.txt");
    constexpr platform::NativeWindow kWindow = 0x1234567;
    stopRendering = false;

    EXPECT_EQ(ScreenSaverProc(kWindow, platform::SaverMessage::Create, 0, 0), 0);
    EXPECT_EQ(renderWindow, kWindow);
    EXPECT_TRUE(renderThread.joinable());
    EXPECT_TRUE(useErrorScreen) << "the scene cannot be ready without a window";

    // Nothing may paint over the frames.
    EXPECT_NE(ScreenSaverProc(kWindow, platform::SaverMessage::EraseBackground, 0, 0), 0);

    EXPECT_EQ(ScreenSaverProc(kWindow, platform::SaverMessage::Destroy, 0, 0), 0);
    EXPECT_TRUE(stopRendering);
    EXPECT_FALSE(renderThread.joinable());
}

}  // namespace
