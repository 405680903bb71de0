#pragma once

#include <string>
#include <system_error>

#include "build_config.h"

// Where the program keeps the files it writes: the settings file and the log.
//
// A copy of the program anywhere the user put it (the build tree, a portable folder) keeps
// them beside itself. An installed copy keeps them per user, following the XDG base
// directories:
//   settings  $XDG_CONFIG_HOME/qoravex-blobs/Blobs.scr.settings  (default ~/.config/...)
//   log       $XDG_STATE_HOME/qoravex-blobs/log_output.txt       (default ~/.local/state/...)
//
// "Installed" is decided here and only here: the program's folder is the installed layout's
// program folder, "<prefix>/lib/qoravex-blobs/" (kInstalledProgramSubdir), whatever the prefix
// and whoever runs it. Root running an installed copy so uses root's own folders, never the
// program's folder.
namespace platform {

// The program folder's last components in the installed layout, as the install step uses them.
inline constexpr const char* kInstalledProgramSubdir = BLOBS_INSTALL_PROGRAM_DIR;
// The per-user folder name under the XDG base folders.
inline constexpr const char* kUserFolderName = "qoravex-blobs";

// True when `programFolder` (ending with '/') is an installed copy's folder.
bool IsInstalledProgramFolder(const std::string& programFolder);

// An XDG base folder: the variable's value when it is an absolute path, else `home` followed
// by `fallback` ("/.config", "/.local/state"). Empty when neither gives an absolute path.
// `variable` and `home` are the environment's values, null when unset.
std::string XdgBaseFolder(const char* variable, const char* home, const char* fallback);

struct UserFileFolders {
    std::string settings;  // ends with '/', empty when unknown
    std::string log;       // ends with '/', empty when unknown
};

// The folders for a program in `programFolder`, with the given environment values (null when
// unset). Portable: both are the program folder. Installed: the XDG folders plus
// kUserFolderName.
UserFileFolders UserFileFoldersFor(const std::string& programFolder, const char* xdgConfigHome,
                                   const char* xdgStateHome, const char* home);

// The same for the running program and the process environment. Without $HOME, the home
// folder comes from the password database.
UserFileFolders UserFileFoldersOfThisProgram();

// Makes the folder `folder` (ending with '/' or not) and every missing parent, each new one
// with mode 0700, as the XDG rules ask. True when the folder exists afterwards; otherwise
// `error`, when given, says why (a folder that may not be written: EACCES, not ENOENT).
bool MakeUserFolder(const std::string& folder, std::error_code* error = nullptr);

}  // namespace platform
