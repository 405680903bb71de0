#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "settings/settings_store.h"

// The settings file: picture paths between two marker lines, then one
// "Key value" line per setting. Lines end with CR LF on disk; the reader also
// takes a bare LF.
inline constexpr std::string_view kPictureInfoBegin = "#Picture Info _ begin";
inline constexpr std::string_view kPictureInfoEnd = "#Picture Info _ end";

// A settings file larger than this is neither read nor written: some 80,000 pictures of
// 200-byte paths fit, and a hostile file of tiny lines stays within a few hundred megabytes
// of picture list.
inline constexpr std::size_t kMaxSettingsFileBytes = 16 << 20;

// Resets the store to defaults (no pictures, four default values), then reads the
// file at path. False when the file cannot be opened, is not a regular file (a FIFO or
// device never blocks the reader) or is larger than kMaxSettingsFileBytes; the store then
// keeps the defaults, and a file that is there but was not read leaves an error entry in the
// log. No line ever makes reading fail; a NUL ends the text of its line.
bool ReadSettingsFile(SettingsStore& store, const std::string& path);

// How a read of the settings file went, for a caller that may replace the file afterwards.
enum class SettingsFileRead {
    Read,     // read whole
    Missing,  // nothing there to keep: no such file (or a dangling link)
    NotRead,  // a file that could not be read whole (too large, not permitted, a read error,
              // no memory, or not a regular file: a device, FIFO, socket or folder, perhaps
              // through a link): replacing it would lose what it holds or write into a device
};

// Reads the whole regular file at `path` of at most kMaxSettingsFileBytes into `bytes`, as
// the settings file is read (a FIFO or device never blocks it). An empty code when read;
// else the reason: no_such_file_or_directory when nothing is there (or a dangling link),
// "Not a regular file" for a device, FIFO, socket or folder, file_too_large, or the error of
// the open or read. Also for the other user files the dialog replaces (XScreenSaver's).
std::error_code ReadWholeUserFile(const std::string& path, std::string& bytes);

// ReadSettingsFile, telling the three outcomes apart; `error` says why for NotRead.
SettingsFileRead ReadSettingsFile(SettingsStore& store, const std::string& path,
                                  std::error_code& error);

// Same rules as ReadSettingsFile, on the file's bytes already in memory.
void ReadSettingsText(SettingsStore& store, std::string_view text);

// The settings file's encoding: the file is written in UTF-8 (FormatSettingsText keeps the
// store's UTF-8 text), so every path a user adds comes back unchanged. A file is read as
// UTF-8 when its bytes are UTF-8 throughout (a leading UTF-8 byte order mark, as an editor may
// add, is dropped); any other file was written in the system's legacy code page (on Windows
// the ANSI code page, as the original program wrote it) and is converted from it. Pure ASCII
// files read the same either way.
std::string SettingsTextAsUtf8(std::string_view bytes);

// Replaces the file at path with the store's content, atomically: the text goes to a
// temporary file in the same folder, which is flushed to disk and then renamed over the old
// file, so a crash or a full disk never leaves a half-written file. False when the file
// cannot be replaced; `error` then says why (a read-only file is refused, not replaced; a text
// over kMaxSettingsFileBytes, which the reader would refuse, is not written).
bool WriteSettingsFile(const SettingsStore& store, const std::string& path);
bool WriteSettingsFile(const SettingsStore& store, const std::string& path, std::error_code& error);

// The file's exact bytes for the store.
std::string FormatSettingsText(const SettingsStore& store);

// Base-10 conversion of a value text: leading white space skipped, optional sign,
// digits up to the first other character. No digits give 0; a number outside the
// signed 32-bit range gives the nearest limit.
std::int32_t ParseSettingsInteger(std::string_view text);
