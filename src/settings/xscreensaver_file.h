#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_store.h"

// The saver's entries in XScreenSaver's per-user file (~/.xscreensaver), so that the
// configuration dialog shows the values XScreenSaver runs the saver with and sets them there
// as well as in its own settings file.
//
// The file's "programs:" resource holds one entry per line, continued with a backslash and
// ended with "\n": an optional "-" (disabled), an optional visual ("GL:"), an optional quoted
// name, then the command line. An entry is the saver's when its command's first word names
// `program` (also as a path ending in "/program") and the rest is plain words (no quotes or
// shell characters, which only a hand-written entry would have and which are left alone).

// The saver's name in XScreenSaver's programs list (the installed link in libexec/xscreensaver).
inline constexpr std::string_view kXScreenSaverProgram = "qoravex-blobs";

// The arguments after the program name of the first such entry; none when there is none.
std::optional<std::vector<std::string>> FindSaverEntryArguments(std::string_view fileText,
                                                                std::string_view program);

// `fileText` with the arguments of every such entry replaced by `arguments`; the rest of the
// file stays byte for byte. None when the file holds no such entry.
std::optional<std::string> ReplaceSaverEntryArguments(std::string_view fileText,
                                                      std::string_view program,
                                                      const std::vector<std::string>& arguments);

// The saver's name as XScreenSaver's settings tool shows it, and the default system list of
// display modes that XScreenSaver uses while a user has no "programs:" of their own.
inline constexpr std::string_view kXScreenSaverName = "Qoravex Blobs";
inline constexpr const char* kXScreenSaverSystemDefaults = "/etc/X11/app-defaults/XScreenSaver";

// `fileText` (XScreenSaver's file, empty when there is none) with an entry of the saver that
// runs it with `arguments` added as the first of the "programs:" list, as the settings tool
// writes entries ("GL:", the name in quotes). A file without a list gets one that holds the
// entry and then the list of `systemDefaults` (the text of XScreenSaver's system defaults
// file, empty when unknown), so that every display mode the user had stays in the list.
std::string AddSaverEntry(std::string_view fileText, std::string_view systemDefaults,
                          std::string_view program, const std::vector<std::string>& arguments);

// The values that XScreenSaver's entry `arguments` makes the saver use over `store`'s (the
// settings file's): `store`'s values are replaced by them. False, and `store` unchanged, when
// the arguments are not a saver command line.
bool ApplySaverEntryArguments(const std::vector<std::string>& arguments, SettingsStore& store);

// The entry's arguments that make the saver use `store`'s values: `current` with its value
// options replaced; the speed and size left out at the page's defaults, as XScreenSaver's page
// writes them, and "--page-defaults" added so that leaving them out means those defaults.
std::vector<std::string> SaverEntryArgumentsFor(const std::vector<std::string>& current,
                                                const SettingsStore& store);

// $HOME/.xscreensaver; empty without a home folder.
std::string XScreenSaverFilePath();
