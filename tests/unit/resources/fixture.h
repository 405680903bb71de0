#pragma once

// Scratch folders and Info-ZIP archives for the resource tests.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/portable_test.h"

namespace fixture {

inline std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir() { path_ = test_support::MakeTempFolder("blobs-res-"); }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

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
