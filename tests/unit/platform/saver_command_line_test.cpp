/*
 * Checks how program arguments become a command: a mode, a window, overrides for one run, a
 * display system and, when the arguments are refused, a reason. Tables of argument lists, without
 * the program's name, go through ParseSaverCommandLine, which takes the Windows letters as well as
 * XScreenSaver's dash options. A last table goes through ParseScreenSaverLetters, which takes the
 * letters alone. Both parsers return the same kind of command, so a change to how letters are read
 * has to satisfy the tables of both.
 */
#include "platform/saver_command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

namespace {

using platform::SaverMode;

// One row: the two inputs of the parser, then the mode and window it must return.
struct Case {
    std::vector<std::string> args;
    // A window number as text, or null for none. It serves a root option that comes without a
    // window option: --root with 0x1e00007 here takes that window, while --root --window-id
    // 0x3c00004 ignores the 0x99 given here. Text that is no number leaves the window at 0 and the
    // mode unchanged.
    const char* xscreensaverWindow;
    SaverMode mode;
    // 0 stands for no window. In Invalid rows this field is a filler and is not compared.
    platform::NativeWindow window;
};

// The brackets show where one argument ends: {"/p", "1234"} prints as [/p][1234] and {"/P 1234"}
// as [/P 1234]. An empty list gives (none), a single empty argument gives [].
std::string Describe(const Case& c) {
    std::string s;
    for (const auto& a : c.args) {
        s += "[" + a + "]";
    }
    return s.empty() ? "(none)" : s;
}

// A letter may come in either case, but the longer options are matched in lower case, so -S is
// full screen and -ROOT is refused. A bad window number is treated by mode: /p with no number, 0
// or junk is Invalid, because a preview needs a window to draw in, while /c:junk still opens the
// configuration with window 0.
TEST(SaverCommandLineTest, Table) {
    // Arguments are taken from left to right, and a help request ends the reading: --help --bogus
    // gives Help, but --bogus --help stops at the unknown option. The largest window number that
    // fits 32 bits is 4294967295, so 4294967296 is the first one refused.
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
        {{"-p", "5"}, nullptr, SaverMode::Preview, 5},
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
        {{"--window-id=77"}, nullptr, SaverMode::DirectWindow, 77},
        {{"-window-id"}, nullptr, SaverMode::Invalid, 0},
        {{"-window-id", "none"}, nullptr, SaverMode::Invalid, 0},
        {{"-window-id", "0"}, nullptr, SaverMode::Invalid, 0},
        {{"-ROOT"}, nullptr, SaverMode::Invalid, 0},
        {{"--ROOT"}, nullptr, SaverMode::Invalid, 0},
        // The settings tool's preview: --root, then the window it gives.
        {{"--root", "--window-id", "0x3c00004"}, "0x99", SaverMode::DirectWindow, 0x3c00004},
        {{"-window-id", "12", "-root"}, nullptr, SaverMode::DirectWindow, 12},
        {{"--configure"}, nullptr, SaverMode::Configuration, 0},
        {{"-configure"}, nullptr, SaverMode::Configuration, 0},
        {{"--help"}, nullptr, SaverMode::Help, 0},
        {{"-help"}, nullptr, SaverMode::Help, 0},
        {{"-h"}, nullptr, SaverMode::Help, 0},
        {{"--h"}, nullptr, SaverMode::Help, 0},
        {{"/s", "-h"}, nullptr, SaverMode::Help, 0},
        {{"-H"}, nullptr, SaverMode::Invalid, 0},
        {{"--version"}, nullptr, SaverMode::Version, 0},
        {{"/s", "--help"}, nullptr, SaverMode::Help, 0},  // the first of them wins
        {{"--help", "--bogus"}, nullptr, SaverMode::Help, 0},
        {{"--bogus", "--help"}, nullptr, SaverMode::Invalid, 0},
        // Two modes, unknown options, values where none belong.
        {{"/s", "--root"}, nullptr, SaverMode::Invalid, 0},
        {{"/c", "--window-id", "5"}, nullptr, SaverMode::Invalid, 0},
        {{"--configure", "/s"}, nullptr, SaverMode::Invalid, 0},
        {{"--bogus"}, nullptr, SaverMode::Invalid, 0},
        {{"--"}, nullptr, SaverMode::Invalid, 0},
        {{"--s"}, nullptr, SaverMode::Invalid, 0},
        {{"--root=1"}, nullptr, SaverMode::Invalid, 0},
        {{"--fps=yes", "--root"}, nullptr, SaverMode::Invalid, 0},
    };
    for (const Case& c : cases) {
        const platform::SaverCommand command =
            platform::ParseSaverCommandLine(c.args, c.xscreensaverWindow);
        EXPECT_EQ(command.mode, c.mode) << Describe(c);
        // The window is compared only when the mode is right and valid; after a wrong mode it
        // would just repeat the failure.
        if (command.mode == c.mode && c.mode != SaverMode::Invalid) {
            EXPECT_EQ(command.window, c.window) << Describe(c);
        }
    }
}

// The options that override the settings for one run.
struct OverrideCase {
    std::vector<std::string> args;
    SaverMode mode;
    // Left as {} in Invalid rows, where it is not looked at.
    platform::SaverOverrides expected;
};

// Builds an expected result in one expression. An empty optional means that the option was not
// given, which differs from a given 0: --no-images must yield 0, not nothing.
platform::SaverOverrides Overrides(std::optional<int> speed, std::optional<int> size,
                                   std::optional<int> scheme, std::optional<int> images, bool fps) {
    platform::SaverOverrides o;
    o.speed = speed;
    o.size = size;
    o.scheme = scheme;
    o.images = images;
    o.showFps = fps;
    return o;
}

// Speeds from 1 to 100 pass, and leading zeros are harmless: 0050 is read as 50, while 0, 101 and
// 5x are refused. A scheme is given by number or by name in either case: solar is 0, earth 1, rgb
// 2 and caramel 3, so 4 is the first number out of range.
TEST(SaverCommandLineTest, OverridesTable) {
    const auto none = std::nullopt;
    // Rows mix one dash with two, and a value in the next argument with one after an equals sign;
    // the result must not depend on the spelling. When an option is repeated, its last value
    // counts.
    const OverrideCase cases[] = {
        {{"--root"}, SaverMode::DirectWindow, Overrides(none, none, none, none, false)},
        {{"--root", "--speed", "50"},
         SaverMode::DirectWindow,
         Overrides(50, none, none, none, false)},
        {{"-root", "-speed", "1", "-size", "100"},
         SaverMode::DirectWindow,
         Overrides(1, 100, none, none, false)},
        {{"--size=7", "--root"}, SaverMode::DirectWindow, Overrides(none, 7, none, none, false)},
        {{"/s", "--scheme", "earth"}, SaverMode::FullScreen, Overrides(none, none, 1, none, false)},
        {{"/s", "--scheme", "CARAMEL"},
         SaverMode::FullScreen,
         Overrides(none, none, 3, none, false)},
        {{"/s", "--scheme", "2"}, SaverMode::FullScreen, Overrides(none, none, 2, none, false)},
        {{"/s", "-scheme=solar"}, SaverMode::FullScreen, Overrides(none, none, 0, none, false)},
        {{"/p", "9", "--images"}, SaverMode::Preview, Overrides(none, none, none, 1, false)},
        {{"--images", "--no-images", "--root"},
         SaverMode::DirectWindow,
         Overrides(none, none, none, 0, false)},  // the last one holds
        {{"--speed", "20", "--speed", "30", "--root"},
         SaverMode::DirectWindow,
         Overrides(30, none, none, none, false)},
        {{"--root", "--fps"}, SaverMode::DirectWindow, Overrides(none, none, none, none, true)},
        {{"-fps", "-window-id", "0x10", "-no-images", "-scheme", "rgb", "-speed", "99"},
         SaverMode::DirectWindow,
         Overrides(99, none, 2, 0, true)},
        // Bad values.
        {{"--root", "--speed", "0"}, SaverMode::Invalid, {}},
        {{"--root", "--speed", "101"}, SaverMode::Invalid, {}},
        {{"--root", "--speed", "-5"}, SaverMode::Invalid, {}},
        {{"--root", "--speed", "5x"}, SaverMode::Invalid, {}},
        {{"--root", "--speed", ""}, SaverMode::Invalid, {}},
        {{"--root", "--speed", "0050"},
         SaverMode::DirectWindow,
         Overrides(50, none, none, none, false)},
        {{"--root", "--speed", "99999999999"}, SaverMode::Invalid, {}},
        {{"--root", "--size"}, SaverMode::Invalid, {}},
        {{"--root", "--scheme", "4"}, SaverMode::Invalid, {}},
        {{"--root", "--scheme", "blue"}, SaverMode::Invalid, {}},
        {{"--root", "--images=1"}, SaverMode::Invalid, {}},
        // Overrides belong to a saver window, not to the dialog or to no mode at all.
        {{"--fps"}, SaverMode::Invalid, {}},
        {{"/c", "--speed", "5"}, SaverMode::Invalid, {}},
        {{"--configure", "--images"}, SaverMode::Invalid, {}},
    };
    for (const OverrideCase& c : cases) {
        const platform::SaverCommand command = platform::ParseSaverCommandLine(c.args, nullptr);
        // Describe takes a Case, so the arguments are wrapped in one; the other fields do not show
        // in its text.
        const std::string what = Describe({c.args, nullptr, c.mode, 0});
        // Stops the test at the first wrong mode, since the overrides of such a command say
        // nothing useful.
        ASSERT_EQ(command.mode, c.mode) << what;
        if (c.mode == SaverMode::Invalid) {
            EXPECT_FALSE(command.error.empty()) << what;
            // The reason has to be a single line without a line end of its own.
            EXPECT_EQ(command.error.find('\n'), std::string::npos) << what;
            continue;
        }
        // Comparing the optionals themselves also catches a value set for an option that was not
        // given.
        EXPECT_EQ(command.overrides.speed, c.expected.speed) << what;
        EXPECT_EQ(command.overrides.size, c.expected.size) << what;
        EXPECT_EQ(command.overrides.scheme, c.expected.scheme) << what;
        EXPECT_EQ(command.overrides.images, c.expected.images) << what;
        EXPECT_EQ(command.overrides.showFps, c.expected.showFps) << what;
    }
}

// Which value each setting takes: the option, else under --page-defaults the page's default
// for speed and size (its sliders leave the option out there), else the settings file's.
TEST(SaverCommandLineTest, ValuesComeFromTheOptionThePageDefaultOrTheFile) {
    // Hides the outer Case within this test. Describe still expects the outer one, so its argument
    // is put together by hand below.
    struct Case {
        std::vector<std::string> args;
        int speed, size, scheme, images;  // with the file holding 30, 40, 2 and 1
    };
    // The page's defaults replace the file's values for speed and size only: --page-defaults alone
    // still yields scheme 2 and images 1 from the file. An explicit option beats both, wherever it
    // stands on the line: with --size 5 the size is 5 while the speed stays at the page's default.
    const Case cases[] = {
        {{"--root"}, 30, 40, 2, 1},
        {{"--root", "--speed", "60"}, 60, 40, 2, 1},
        {{"--root", "--page-defaults"},
         platform::kPageDefaultSpeed,
         platform::kPageDefaultSize,
         2,
         1},
        {{"--root", "--page-defaults", "--size", "5", "--scheme", "solar", "--no-images"},
         platform::kPageDefaultSpeed,
         5,
         0,
         0},
        {{"-page-defaults", "-window-id", "7", "-speed", "1"}, 1, platform::kPageDefaultSize, 2, 1},
    };
    for (const Case& c : cases) {
        const platform::SaverCommand command = platform::ParseSaverCommandLine(c.args, nullptr);
        const std::string what = Describe({c.args, nullptr, SaverMode::DirectWindow, 0});
        ASSERT_EQ(command.mode, SaverMode::DirectWindow) << what;
        // The argument is the file's value, returned when neither an option nor the page's default
        // applies. The four values differ from each other, so a getter that reads the wrong
        // setting shows up.
        EXPECT_EQ(command.overrides.Speed(30), c.speed) << what;
        EXPECT_EQ(command.overrides.Size(40), c.size) << what;
        EXPECT_EQ(command.overrides.Scheme(2), c.scheme) << what;
        EXPECT_EQ(command.overrides.Images(1), c.images) << what;
    }
    // Like every option for one run, it needs a saver window.
    EXPECT_EQ(platform::ParseSaverCommandLine({"/c", "--page-defaults"}, nullptr).mode,
              SaverMode::Invalid);
}

// The exact texts are part of the contract. Unknown arguments are quoted as typed, but a known
// option is named with two dashes even if it was given with one: -size is reported as --size.
TEST(SaverCommandLineTest, InvalidCommandLinesSayWhy) {
    using platform::ParseSaverCommandLine;
    EXPECT_EQ(ParseSaverCommandLine({"--bogus"}, nullptr).error, "unknown option '--bogus'");
    EXPECT_EQ(ParseSaverCommandLine({"/x"}, nullptr).error, "unknown argument '/x'");
    EXPECT_EQ(ParseSaverCommandLine({"--root", "--speed", "500"}, nullptr).error,
              "--speed takes a whole number from 1 to 100, not '500'");
    EXPECT_EQ(ParseSaverCommandLine({"-size"}, nullptr).error, "--size needs a value");
    EXPECT_EQ(ParseSaverCommandLine({"/s", "--root"}, nullptr).error, "more than one mode given");
    // Only the word is required here, so the rest of the sentence may change freely.
    EXPECT_THAT(ParseSaverCommandLine({"/a", "1"}, nullptr).error, testing::HasSubstr("password"));
}

// The display system of the full screen: asked for once, with /s alone.
TEST(SaverCommandLineTest, DisplayHostTable) {
    using platform::DisplayHost;
    struct HostCase {
        std::vector<std::string> args;
        SaverMode mode;
        DisplayHost host;
    };
    // Repeating the same system is accepted, naming both is not. A system without /s is refused
    // too: with no mode letter the command line means the configuration dialog, which has no full
    // screen to place.
    const HostCase cases[] = {
        {{"/s"}, SaverMode::FullScreen, DisplayHost::Automatic},
        {{"/s", "--wayland"}, SaverMode::FullScreen, DisplayHost::Wayland},
        {{"-x11", "/s"}, SaverMode::FullScreen, DisplayHost::X11},
        {{"/s", "--x11", "--x11", "--fps"}, SaverMode::FullScreen, DisplayHost::X11},
        {{"/s", "--wayland", "--x11"}, SaverMode::Invalid, DisplayHost::Automatic},
        {{"--wayland"}, SaverMode::Invalid, DisplayHost::Automatic},  // the dialog
        {{"/p", "12", "--x11"}, SaverMode::Invalid, DisplayHost::Automatic},
        {{"--root", "--wayland"}, SaverMode::Invalid, DisplayHost::Automatic},
        {{"/s", "--wayland=1"}, SaverMode::Invalid, DisplayHost::Automatic},
    };
    for (const HostCase& c : cases) {
        const platform::SaverCommand command = platform::ParseSaverCommandLine(c.args, nullptr);
        EXPECT_EQ(command.mode, c.mode) << testing::PrintToString(c.args);
        // Unlike the window in the first table, the host is compared in refused rows as well.
        // After /s --wayland --x11 the command must hold Automatic, not the system that was read
        // first.
        EXPECT_EQ(command.host, c.host) << testing::PrintToString(c.args);
        if (c.mode == SaverMode::Invalid) {
            EXPECT_FALSE(command.error.empty());
        }
    }
}

// The caller passes in the program's name, and the text must start with it.
TEST(SaverCommandLineTest, UsageNamesEveryOptionAndTheProgram) {
    const std::string usage = platform::SaverUsage("qoravex-blobs");
    EXPECT_THAT(usage, testing::StartsWith("Usage: qoravex-blobs "));
    // This list is kept by hand: a new option has to be added here, or its absence from the usage
    // text goes unnoticed.
    for (const char* option :
         {"--root", "--window-id N", "--configure", "--speed N", "--size N", "--scheme NAME",
          "--images", "--no-images", "--fps", "--page-defaults", "--wayland", "--x11", "--help, -h",
          "--version", "/s", "/p N", "/c"}) {
        EXPECT_THAT(usage, testing::HasSubstr(option));
    }
}

}  // namespace

// The Windows convention: the letters alone, a window as a decimal handle number.
TEST(SaverCommandLineTest, WindowsLettersTable) {
    struct LettersCase {
        std::vector<std::string> args;
        SaverMode mode;
        unsigned long window;
    };
    // Numbers in hex separate this table from the first one: 0x2a is no window here, so /p refuses
    // it, while /c:0x10 opens the configuration with window 0. Dash options in words are refused
    // even next to a valid letter, as in /s --fps.
    const LettersCase cases[] = {
        {{"/s"}, SaverMode::FullScreen, 0},
        {{"-S"}, SaverMode::FullScreen, 0},
        {{"/p", "1234"}, SaverMode::Preview, 1234},
        {{"/P 1234"}, SaverMode::Preview, 1234},
        {{"/l", "66"}, SaverMode::Preview, 66},
        {{"/p:77"}, SaverMode::Preview, 77},
        {{"/p", "0x2a"}, SaverMode::Invalid, 0},  // hex is the X convention only
        {{"/p", "0"}, SaverMode::Invalid, 0},
        {{"/p"}, SaverMode::Invalid, 0},
        {{}, SaverMode::Configuration, 0},
        {{"/c"}, SaverMode::Configuration, 0},
        {{"/c:4242"}, SaverMode::Configuration, 4242},
        {{"/c:0x10"}, SaverMode::Configuration, 0},
        {{"/a", "5"}, SaverMode::Invalid, 0},
        {{"/x"}, SaverMode::Invalid, 0},
        // XScreenSaver's options are not part of this convention.
        {{"--root"}, SaverMode::Invalid, 0},
        {{"-window-id", "5"}, SaverMode::Invalid, 0},
        {{"/s", "--fps"}, SaverMode::Invalid, 0},
    };
    for (const LettersCase& c : cases) {
        // The number form is the caller's choice, so the same letter rules can serve both
        // conventions.
        const platform::SaverCommand command =
            platform::ParseScreenSaverLetters(c.args, platform::WindowIdForm::Decimal);
        EXPECT_EQ(command.mode, c.mode) << Describe({c.args, nullptr, c.mode, c.window});
        // Compared in refused rows too, so an Invalid command has to carry window 0.
        EXPECT_EQ(command.window, c.window) << Describe({c.args, nullptr, c.mode, c.window});
        // Works in both directions: a refused command needs a reason, and an accepted one must
        // leave the error empty.
        EXPECT_EQ(command.mode == SaverMode::Invalid, !command.error.empty())
            << Describe({c.args, nullptr, c.mode, c.window});
    }
}
