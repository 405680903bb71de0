#pragma once

// Where the Windows program keeps the files it writes (the settings file and the log):
//
//   beside the program when its folder can be written (a copy the user put anywhere they own);
//   otherwise in %LOCALAPPDATA%\Qoravex Blobs\ (a copy installed where the user cannot write,
//   such as System32 or Program Files).
//
// "Can be written" is tried, not guessed from the folder's name: a uniquely named file is
// created there and deleted at once. The file names stay those of the program folder
// ("Blobs.scr.settings", "log_output.txt").

#include <string>

#include "platform/user_files.h"

namespace platform::win32 {

// The per-user folder's name under %LOCALAPPDATA%.
inline constexpr const char* kLocalAppDataFolderName = "Qoravex Blobs";

// The rule above over plain inputs: `programFolder` ends with a separator; `localAppData` is
// the value of %LOCALAPPDATA% (empty when unknown). Both folders are empty when the program
// folder is not writable and no per-user folder is known.
UserFileFolders UserFileFoldersFor(const std::string& programFolder, bool programFolderWritable,
                                   const std::string& localAppData);

// True when a file can be created in `folder` (ending with a separator or not).
bool FolderIsWritable(const std::string& folder);

// %LOCALAPPDATA%, else the known folder for local application data; empty when neither.
std::string LocalAppDataFolder();

}  // namespace platform::win32
