// The diagnostic log on Windows: "log_output.txt" opened through its UTF-16 path in binary
// mode (entries end with CR LF as written), informational entries also sent to the debugger
// output (OutputDebugStringW), the time field from the local time (localtime_s).

#include "platform/logger.h"

#include <windows.h>

#include <cstdarg>
#include <ctime>
#include <cwchar>
#include <memory>

#include "platform/user_files.h"
#include "platform/win32/wide_string.h"

namespace WorkSpace {
namespace {

// "HH:MM:SS" of the local time, 24-hour clock.
void FormatTime(char (&out)[16]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_s(&local, &now) != 0 || std::strftime(out, sizeof out, "%H:%M:%S", &local) == 0)
        out[0] = '\0';
}

void DebugOutput(const std::string& text) {
    OutputDebugStringW(platform::win32::Widen(text).c_str());
}

std::unique_ptr<Logger>& InstanceSlot() {
    static std::unique_ptr<Logger> instance;
    return instance;
}

}  // namespace

Logger::Logger(std::string path) : path_(std::move(path)) {
    if (!path_.empty())
        DeleteFileW(platform::win32::Widen(path_).c_str());
    OpenFile();
}

Logger::~Logger() {
    CloseFile();
}

bool Logger::OpenFile() {
    if (file_ == nullptr && !unwritable_) {
        file_ = path_.empty() ? nullptr : _wfopen(platform::win32::Widen(path_).c_str(), L"ab");
        if (file_ == nullptr) {
            // Said once; the later entries do not try again, so nothing is lost silently.
            unwritable_ = true;
            DebugOutput("Blobs.scr: cannot write the log file '" + path_ +
                        "'; log entries go to the debugger output only\n");
        }
    }
    return file_ != nullptr;
}

void Logger::CloseFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void Logger::Write(const char* format, ...) {
    char time[16];
    FormatTime(time);

    char message[kMaxMessage + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0)
        message[0] = '\0';

    char line[kMaxLine + 1];
    std::snprintf(line, sizeof line, "[%s] %s", time, message);
    if (OpenFile())
        std::fprintf(file_, "%s\r\n", line);
    DebugOutput(std::string(line) + "\n");
    CloseFile();
}

void Logger::WriteError(const char* message) {
    char time[16];
    FormatTime(time);

    char line[kMaxLine + 1];
    std::snprintf(line, sizeof line, "[ ERROR ] - [%s] %s", time, message ? message : "");
    if (!OpenFile())
        return;
    std::fprintf(file_, "%s\r\n", line);
    CloseFile();
}

Logger& Logger::Instance() {
    std::unique_ptr<Logger>& slot = InstanceSlot();
    if (!slot) {
        // Beside the program when its folder can be written, else under %LOCALAPPDATA%.
        const std::string folder = platform::UserFileFoldersOfThisProgram().log;
        platform::MakeUserFolder(folder);
        slot = std::make_unique<Logger>(folder.empty() ? std::string() : folder + kFileName);
    }
    return *slot;
}

void Logger::RedirectInstance(const std::string& path) {
    InstanceSlot() = std::make_unique<Logger>(path);
}

}  // namespace WorkSpace
