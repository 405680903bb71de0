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

bool RemoveLogFile(const std::string& path) {
    const std::wstring wide = win32::Widen(path);
    if (DeleteFileW(wide.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
        GetLastError() == ERROR_PATH_NOT_FOUND) {
        return true;
    }
    // Not deletable: emptied instead, so it holds this run's entries only.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

std::FILE* OpenLogForAppend(const std::string& path) {
    return _wfopen(win32::Widen(path).c_str(), L"ab");
}

void SendToDebugOutput(const std::string& line) {
    OutputDebugStringW(win32::Widen(line + "\n").c_str());
}

void ReportUnwritableLog(const std::string& path, int /*error*/, bool staleFile) {
    SendToDebugOutput("Blobs.scr: cannot write the log file '" + path +
                      "'; log entries go to the debugger output only" +
                      (staleFile ? "; the file there is from an earlier run" : ""));
}

}  // namespace platform
