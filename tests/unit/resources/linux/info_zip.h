#pragma once

// Archives packed by Info-ZIP's zip, run through the shell, for the resource tests on Linux.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../fixture.h"

namespace fixture {

// Runs a shell command quietly; true when it exits with 0.
inline bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes `files` (entry name -> bytes) under `dir` and packs them with Info-ZIP's zip into
// `dir`/name, encrypted with `password` ("" for none). `zip_options` selects the method.
inline std::filesystem::path InfoZip(
    const std::filesystem::path& dir, const std::string& name,
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
    const std::string& password, const std::string& zip_options = "") {
    std::string list;
    for (const auto& [entry, bytes] : files) {
        WriteFile(dir / "content" / entry, bytes);
        list += " '" + entry + "'";
    }
    const std::filesystem::path archive = dir / name;
    std::string command = "cd '" + (dir / "content").string() + "' && zip -q -X " + zip_options;
    if (!password.empty())
        command += " -P '" + password + "'";
    command += " '" + archive.string() + "'" + list;
    if (!Run(command))
        return {};
    return archive;
}

}  // namespace fixture
