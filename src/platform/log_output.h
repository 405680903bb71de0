#pragma once

// What the diagnostic log (logger.h) needs of the operating system, one implementation per
// platform: the local time of day, the log file opened for appending in binary mode (the
// entries carry their own CR LF), and the debugger output (standard error on Linux,
// OutputDebugStringW on Windows).

#include <cstdio>
#include <string>

namespace platform {

// "HH:MM:SS" of the local time on the 24-hour clock; empty when the time cannot be read.
void LocalTimeOfDay(char (&out)[16]);

// Deletes the file at `path`; a missing file is no error. A file that cannot be deleted is
// emptied instead. False when an earlier file stays with its contents.
bool RemoveLogFile(const std::string& path);

// The file at `path` opened for appending in binary mode, or null.
std::FILE* OpenLogForAppend(const std::string& path);

// One line (without its line end) to the debugger output.
void SendToDebugOutput(const std::string& line);

// Says once, on the debugger output, that the log file at `path` cannot be written; `error`
// is the system's error number of the failed open; `staleFile`: the file there is an earlier
// run's (neither deleted nor emptied), which is said too.
void ReportUnwritableLog(const std::string& path, int error, bool staleFile);

}  // namespace platform
