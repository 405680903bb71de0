// The installed man page against the program: its synopsis shows every option the usage
// text lists, and its ENVIRONMENT section every variable the program reads.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/saver_command_line.h"

namespace {

// Returns the text from the section's header up to the next header, or to the end of the page for
// the last section. The result is empty if the section is missing or the file can't be read, so
// callers check for that first.
std::string ManPageSection(const std::string& name) {
    std::ifstream file(std::string(BLOBS_SOURCE_DIR) + "/res/qoravex-blobs.6");
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    // The newline makes the whole title match, not just its beginning.
    const size_t start = page.find(".SH " + name + "\n");
    if (start == std::string::npos)
        return {};
    const size_t end = page.find("\n.SH ", start + 1);
    std::string section = page.substr(start, end == std::string::npos ? end : end - start);
    // roff writes a dash as "\-".
    return std::regex_replace(section, std::regex(R"(\\-)"), "-");
}

TEST(ManPage, SynopsisShowsEveryOptionOfTheUsage) {
    const std::string synopsis = ManPageSection("SYNOPSIS");
    ASSERT_FALSE(synopsis.empty());
    const std::string usage = platform::SaverUsage("qoravex-blobs");
    // Group 2 is the option. Group 1 demands a start, space or comma before it, so the dash inside
    // "qoravex-blobs" is not taken for one.
    const std::regex option(R"((^|[ ,])(--?[a-z][a-z-]*))");
    int seen = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        EXPECT_NE(synopsis.find(name), std::string::npos) << name;
        ++seen;
    }
    // Without this, a pattern that matched nothing would let the test pass.
    EXPECT_GT(seen, 0);
    // These start with a slash, so the pattern above can't find them.
    for (const char* letter : {"/s", "/p", "/l", "/c"})
        EXPECT_NE(synopsis.find(letter), std::string::npos) << letter;
}

TEST(ManPage, EnvironmentNamesTheVariablesTheProgramReads) {
    const std::string environment = ManPageSection("ENVIRONMENT");
    ASSERT_FALSE(environment.empty());
    // Kept by hand: a variable the program starts to read is checked only once it is added here.
    for (const char* variable :
         {"DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
          "XDG_RUNTIME_DIR", "HOME", "LC_ALL", "LC_MESSAGES", "LANG", "BLOBS_REGISTRY_FILE",
          "LIBGL_ALWAYS_SOFTWARE", "LP_NUM_THREADS"}) {
        EXPECT_NE(environment.find(variable), std::string::npos) << variable;
    }
}

}  // namespace
