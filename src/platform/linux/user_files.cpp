/*
 * Decides which folders hold the user's configuration and state, and creates such a folder on
 * request. A program folder ending in the installed subfolder sends the two to XDG base folders;
 * any other program folder serves for both itself. An empty string stands for "no usable folder",
 * and MakeUserFolder answers it with ENOENT.
 */
#include "platform/linux/user_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/program_path.h"

namespace platform {
namespace {

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The home folder from the password database, for processes started without $HOME.
std::string HomeFromPasswordDatabase() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A user without an entry yields 0 with a null result, so both are tested. pw_dir points into
    // `buffer`; the returned string is a copy that outlives it.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 ||
        result == nullptr || !IsAbsolute(result->pw_dir)) {
        return {};
    }
    return result->pw_dir;
}

}  // namespace

bool IsInstalledProgramFolder(const std::string& programFolder) {
    // The slashes on both sides make only whole path components match, so `programFolder` must end
    // in a slash to count as installed.
    const std::string suffix = std::string("/") + kInstalledProgramSubdir + "/";
    return programFolder.size() >= suffix.size() &&
           programFolder.compare(programFolder.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A relative `variable` counts as unset. Home "/home/u//" with "/.config" gives
// "/home/u/.config/", and home "/" gives "/.config/".
std::string XdgBaseFolder(const char* variable, const char* home, const char* fallback) {
    if (IsAbsolute(variable)) {
        return WithSlash(variable);
    }
    if (IsAbsolute(home)) {
        std::string base = home;
        while (base.size() > 1 && base.back() == '/') {
            base.pop_back();
        }
        return WithSlash((base == "/" ? std::string() : base) + fallback);
    }
    return {};
}

UserFileFolders UserFileFoldersFor(const std::string& programFolder, const char* xdgConfigHome,
                                   const char* xdgStateHome, const char* home) {
    if (!IsInstalledProgramFolder(programFolder)) {
        return {programFolder, programFolder};
    }
    auto perUser = [](std::string base) {
        // Empty stays empty; appending would make a path relative to the working directory.
        return base.empty() ? base : base + kUserFolderName + "/";
    };
    return {perUser(XdgBaseFolder(xdgConfigHome, home, "/.config")),
            perUser(XdgBaseFolder(xdgStateHome, home, "/.local/state"))};
}

UserFileFolders UserFileFoldersOfThisProgram() {
    const char* home = std::getenv("HOME");
    // Declared out here because `home` may point into it until the call below returns.
    std::string fromDatabase;
    if (!IsAbsolute(home)) {
        fromDatabase = HomeFromPasswordDatabase();
        home = fromDatabase.empty() ? nullptr : fromDatabase.c_str();
    }
    return UserFileFoldersFor(ProgramFolder(), std::getenv("XDG_CONFIG_HOME"),
                              std::getenv("XDG_STATE_HOME"), home);
}

bool MakeUserFolder(const std::string& folder, std::error_code* error) {
    auto fail = [error](int reason) {
        if (error != nullptr) {
            *error = std::error_code(reason, std::generic_category());
        }
        return false;
    };
    if (folder.empty()) {
        return fail(ENOENT);
    }
    // Each component in turn, from the root down; existing ones are left as they are.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        // "/a/b/" makes "/a", then "/a/b", and stops at the final slash.
        const std::string part = folder.substr(0, end);
        if (mkdir(part.c_str(), 0700) == 0) {
            chmod(part.c_str(), 0700);  // whatever the umask took away
        } else if (errno != EEXIST) {
            return fail(errno);
        }
        if (end == std::string::npos || end + 1 >= folder.size()) {
            break;
        }
    }
    struct stat info {};
    // EEXIST also comes for a plain file, so the finished path is checked; stat follows links, so
    // a link to a folder passes.
    if (stat(folder.c_str(), &info) != 0) {
        return fail(errno);
    }
    return S_ISDIR(info.st_mode) || fail(ENOTDIR);
}

}  // namespace platform
