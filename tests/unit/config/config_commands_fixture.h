/*
 * Sets up a dialog test and supplies the exact bytes it compares. A test composes settings text,
 * has the fixture write it and initialise the commands from it, then acts through the fake
 * controls and reads the file back. Controls, store and commands last for one test, so opening
 * twice keeps the earlier state.
 */
#pragma once

// The configuration commands on fake controls and a settings file in a folder of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_commands.h"
#include "fake_controls.h"
#include "settings/settings_store.h"
#include "support/portable_test.h"

namespace config_test {

using Paths = std::vector<std::string>;

class TempDir {
  public:
    TempDir() { path_ = test_support::MakeTempFolder("blobs-config-"); }
    ~TempDir() { test_support::RemoveFolder(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Binary mode keeps each "\r\n" as stored; a file that can't be opened reads as "".
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so a following read sees all the
    // bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

// `values` is appended unchanged, so its lines bring their own "\r\n".
inline std::string SettingsText(const Paths& pictures, const std::string& values) {
    std::string text = "#Picture Info _ begin\r\n";
    for (const std::string& p : pictures) {
        text += p + "\r\n";
    }
    return text + "#Picture Info _ end\r\n" + values;
}

inline Paths Numbered(int count, const std::string& prefix = "/p/") {
    Paths paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(prefix + std::to_string(i) + ".png");
    }
    return paths;
}

class ConfigCommandsTest : public ::testing::Test {
  protected:
    // Opens the dialog on a settings file with this text ("" for no file).
    void Open(const std::string& text) {
        if (!text.empty()) {
            WriteBytes(path, text);
        }
        commands.Initialise(path);
    }
    void Choose(const Paths& paths) { controls.choices.push_back(config::FileChoice{paths}); }

    // Declaration order matters: `path` is built from `dir`, and `commands` is given `controls`
    // and `store`.
    TempDir dir;
    std::string path = dir.File("Blobs.scr.settings");
    FakeControls controls;
    SettingsStore store;
    config::ConfigCommands commands{controls, store};
};

}  // namespace config_test
