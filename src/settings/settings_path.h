#pragma once

#include <string>
#include <string_view>

// The settings file's path for a program path, taken textually: white space
// trimmed from the end and then the start, a leading double quote drops the first
// and the last character, the last three characters are removed and
// "scr.settings" appended. So /opt/saver/Blobs.scr keeps its settings in
// /opt/saver/Blobs.scr.settings.
std::string SettingsFilePathFor(std::string_view programPath);

// The settings file's name in the user's folder, for an installed program.
inline constexpr const char* kInstalledSettingsFileName = "Blobs.scr.settings";

// The running program's settings file: beside a portable program (SettingsFilePathFor), in
// the user's configuration folder for an installed one (platform/user_files.h). Empty when
// the program's path, or for an installed one the user's home, cannot be found.
std::string SettingsFilePath();

// True when the running program is an installed copy (it runs from the installed program
// folder, platform/user_files.h), the one XScreenSaver and the desktop run.
bool RunsInstalled();
