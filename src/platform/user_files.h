#pragma once

#include <string>
#include <system_error>

#include "build_config.h"

// Where the program keeps the files it writes: the settings file and the log.
//
// A copy of the program anywhere the user put it (the build tree, a portable folder) keeps
// them beside itself. An installed copy keeps them in a folder of the user's, each platform
// by its own rule: on Linux the XDG base directories (platform/linux/user_files.h), on Windows
// %LOCALAPPDATA% (platform/win32/user_folders.h). Which copy is installed is decided here and
// only here (IsInstalledProgramFolder).
namespace platform {

// The program folder's last components in the installed layout, as the install step uses them.
inline constexpr const char* kInstalledProgramSubdir = BLOBS_INSTALL_PROGRAM_DIR;
// The per-user folder name under the user's base folders.
inline constexpr const char* kUserFolderName = "qoravex-blobs";

// True when `programFolder` (ending with a separator) is an installed copy's folder. Linux:
// the installed layout's program folder, "<prefix>/lib/qoravex-blobs/"
// (kInstalledProgramSubdir), whatever the prefix and whoever runs it (root running an
// installed copy so uses root's own folders, never the program's folder). Windows: a folder
// the user cannot write.
bool IsInstalledProgramFolder(const std::string& programFolder);

struct UserFileFolders {
    std::string settings;  // ends with a separator, empty when unknown
    std::string log;       // ends with a separator, empty when unknown
};

// The folders for the running program and the process environment: the program folder for a
// copy that is not installed, else the platform's per-user folders.
UserFileFolders UserFileFoldersOfThisProgram();

// Makes the folder `folder` (ending with a separator or not) and every missing parent (on
// Linux each new one with mode 0700, as the XDG rules ask). True when the folder exists
// afterwards; otherwise `error`, when given, says why (a folder that may not be written:
// EACCES, not ENOENT).
bool MakeUserFolder(const std::string& folder, std::error_code* error = nullptr);

}  // namespace platform
