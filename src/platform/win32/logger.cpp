// The diagnostic log's needs on Windows: the local time (localtime_s), the file through its
// UTF-16 path, OutputDebugStringW as the debugger output.

#include <windows.h>

#include <ctime>

#include "platform/log_output.h"
#include "platform/win32/wide_string.h"

namespace platform {

void LocalTimeOfDay(char (&out)[16]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_s(&local, &now) != 0 || std::strftime(out, sizeof out, "%H:%M:%S", &local) == 0)
        out[0] = '\0';
}

void RemoveLogFile(const std::string& path) {
    DeleteFileW(win32::Widen(path).c_str());
}

std::FILE* OpenLogForAppend(const std::string& path) {
    return _wfopen(win32::Widen(path).c_str(), L"ab");
}

void SendToDebugOutput(const std::string& line) {
    OutputDebugStringW(win32::Widen(line + "\n").c_str());
}

void ReportUnwritableLog(const std::string& path, int /*error*/) {
    SendToDebugOutput("Blobs.scr: cannot write the log file '" + path +
                      "'; log entries go to the debugger output only");
}

}  // namespace platform
