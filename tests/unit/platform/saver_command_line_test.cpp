#include "platform/saver_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::SaverMode;

struct Case {
    std::vector<std::string> args;
    const char* xscreensaverWindow;
    SaverMode mode;
    unsigned long window;
};

std::string Describe(const Case& c) {
    std::string s;
    for (const auto& a : c.args) {
        s += "[" + a + "]";
    }
    return s.empty() ? "(none)" : s;
}

TEST(SaverCommandLineTest, Table) {
    const Case cases[] = {
        // Full screen: either lead character, either case, blanks around.
        {{"/s"}, nullptr, SaverMode::FullScreen, 0},
        {{"-S"}, nullptr, SaverMode::FullScreen, 0},
        {{"s"}, nullptr, SaverMode::FullScreen, 0},
        {{" /s "}, nullptr, SaverMode::FullScreen, 0},
        {{"/s", "extra"}, nullptr, SaverMode::Invalid, 0},
        {{"/save"}, nullptr, SaverMode::Invalid, 0},
        // Preview: window in the next argument, in the same one, decimal or hex.
        {{"/p", "1234"}, nullptr, SaverMode::Preview, 1234},
        {{"/P 1234"}, nullptr, SaverMode::Preview, 1234},
        {{"-l", "0x2a00003"}, nullptr, SaverMode::Preview, 0x2a00003},
        {{"/l", "0X2A"}, nullptr, SaverMode::Preview, 0x2a},
        {{"/p:77"}, nullptr, SaverMode::Preview, 77},
        {{"/p"}, nullptr, SaverMode::Invalid, 0},
        {{"/p", "0"}, nullptr, SaverMode::Invalid, 0},
        {{"/p", "12abc"}, nullptr, SaverMode::Invalid, 0},
        {{"/p", "-5"}, nullptr, SaverMode::Invalid, 0},
        {{"/p", "0x"}, nullptr, SaverMode::Invalid, 0},
        {{"/p", "4294967296"}, nullptr, SaverMode::Invalid, 0},  // beyond 32 bits
        {{"/p", "99999999999999999999999"}, nullptr, SaverMode::Invalid, 0},
        {{"/p", "1", "2"}, nullptr, SaverMode::Invalid, 0},
        {{"/preview", "1"}, nullptr, SaverMode::Invalid, 0},
        // Configuration.
        {{}, nullptr, SaverMode::Configuration, 0},
        {{""}, nullptr, SaverMode::Configuration, 0},
        {{"/"}, nullptr, SaverMode::Configuration, 0},
        {{"/c"}, nullptr, SaverMode::Configuration, 0},
        {{"-C:1234"}, nullptr, SaverMode::Configuration, 1234},
        {{"/c", "99"}, nullptr, SaverMode::Configuration, 99},
        {{"/c:junk"}, nullptr, SaverMode::Configuration, 0},
        {{"/config"}, nullptr, SaverMode::Invalid, 0},
        // Password change and everything else.
        {{"/a", "1"}, nullptr, SaverMode::Invalid, 0},
        {{"/x"}, nullptr, SaverMode::Invalid, 0},
        {{"42"}, nullptr, SaverMode::Invalid, 0},
        // XScreenSaver.
        {{"-root"}, nullptr, SaverMode::DirectWindow, 0},
        {{"--root"}, "0x1e00007", SaverMode::DirectWindow, 0x1e00007},
        {{"-root"}, "garbage", SaverMode::DirectWindow, 0},
        {{"-root", "-x"}, nullptr, SaverMode::Invalid, 0},
        {{"-window-id", "0x400001"}, nullptr, SaverMode::DirectWindow, 0x400001},
        {{"--window-id", "4194305"}, "0x99", SaverMode::DirectWindow, 4194305},
        {{"-window-id"}, nullptr, SaverMode::Invalid, 0},
        {{"-window-id", "none"}, nullptr, SaverMode::Invalid, 0},
        {{"-ROOT"}, nullptr, SaverMode::Invalid, 0},
    };
    for (const Case& c : cases) {
        const platform::SaverCommand command =
            platform::ParseSaverCommandLine(c.args, c.xscreensaverWindow);
        EXPECT_EQ(command.mode, c.mode) << Describe(c);
        if (command.mode == c.mode && c.mode != SaverMode::Invalid) {
            EXPECT_EQ(command.window, c.window) << Describe(c);
        }
    }
}

}  // namespace
