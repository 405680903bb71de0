/*
 * Splits chosen paths into regular files and, when there are none, looks upward from the first
 * path for a folder to open, asking the file system through stat.
 */
#include "config/picture_files.h"

#include <sys/stat.h>

#include "platform/regular_file.h"

namespace config {
namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path itself when it is a folder, else the nearest parent that is one ("" when none).
std::string NearestFolder(std::string path) {
    while (!path.empty()) {
        if (IsFolder(path)) {
            return path;
        }
        // A trailing slash is found first, so "/a/" is tried again as "/a".
        const size_t slash = path.find_last_of('/', path.size() - 1);
        if (slash == std::string::npos) {
            return {};
        }
        // "/a/b" becomes "/a", but "/a" becomes "/", not an empty path.
        path.resize(slash == 0 ? 1 : slash);
        // "/" would be cut to itself for ever, so it ends the search.
        if (path == "/") {
            return path;
        }
    }
    return {};
}

}  // namespace

bool IsRegularFile(const std::string& path) {
    return platform::IsRegularFile(path);
}

ChosenPaths ExamineChosenPaths(const std::vector<std::string>& paths) {
    ChosenPaths chosen;
    for (const std::string& path : paths) {
        if (IsRegularFile(path)) {
            chosen.files.push_back(path);
        }
    }
    if (chosen.files.empty() && !paths.empty()) {
        chosen.folderToOpen = NearestFolder(paths.front());
    }
    return chosen;
}

}  // namespace config
