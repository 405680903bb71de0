#pragma once

// The per-user files of an installed copy on Linux (user_files.cpp; the contract is
// platform/user_files.h), following the XDG base directories:
//   settings  $XDG_CONFIG_HOME/qoravex-blobs/Blobs.scr.settings  (default ~/.config/...)
//   log       $XDG_STATE_HOME/qoravex-blobs/log_output.txt       (default ~/.local/state/...)
// Without $HOME, UserFileFoldersOfThisProgram takes the home folder from the password
// database.

#include <string>

#include "platform/user_files.h"

namespace platform {

// An XDG base folder: the variable's value when it is an absolute path, else `home` followed
// by `fallback` ("/.config", "/.local/state"). Empty when neither gives an absolute path.
// `variable` and `home` are the environment's values, null when unset.
std::string XdgBaseFolder(const char* variable, const char* home, const char* fallback);

// The folders for a program in `programFolder`, with the given environment values (null when
// unset). Portable: both are the program folder. Installed: the XDG folders plus
// kUserFolderName.
UserFileFolders UserFileFoldersFor(const std::string& programFolder, const char* xdgConfigHome,
                                   const char* xdgStateHome, const char* home);

}  // namespace platform
