/*
 * Finds the running executable through the /proc link and derives its folder; a failed lookup
 * passes through as an empty string.
 */
#include "platform/program_path.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string ProgramPath() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating zero, so the length has to come from n.
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // The slash stays: "/opt/a/b" gives "/opt/a/".
    return path.substr(0, slash + 1);
}

std::string ProgramFolder() {
    return FolderOf(ProgramPath());
}

}  // namespace platform
