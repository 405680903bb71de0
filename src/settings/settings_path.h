#pragma once

#include <string>
#include <string_view>

// The settings file's path for a program path, taken textually: white space
// trimmed from the end and then the start, a leading double quote drops the first
// and the last character, the last three characters are removed and
// "scr.settings" appended. So /opt/saver/Blobs.scr keeps its settings in
// /opt/saver/Blobs.scr.settings.
std::string SettingsFilePathFor(std::string_view programPath);

// The settings file beside the running program; empty when the program's path
// cannot be found.
std::string SettingsFilePath();
