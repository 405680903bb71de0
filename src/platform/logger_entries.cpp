// The diagnostic log's entries, the same on every platform; log_output.h is what differs.

#include <cerrno>
#include <cstdarg>
#include <memory>

#include "platform/log_output.h"
#include "platform/logger.h"
#include "platform/user_files.h"

namespace WorkSpace {
namespace {

std::unique_ptr<Logger>& InstanceSlot() {
    static std::unique_ptr<Logger> instance;
    return instance;
}

// Guards the process-wide slot, so a first entry from two threads at once makes one log.
std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

Logger::Logger(std::string path, int folderError)
    : path_(std::move(path)), folderError_(folderError) {
    if (!path_.empty())
        staleFile_ = platform::RemoveLogFile(path_);
    OpenFile();
}

Logger::~Logger() {
    const std::lock_guard<std::mutex> lock(mutex_);
    CloseFile();
}

bool Logger::OpenFile() {
    if (file_ == nullptr && !unwritable_) {
        errno = 0;
        file_ = path_.empty() ? nullptr : platform::OpenLogForAppend(path_);
        if (file_ == nullptr) {
            // Said once; the later entries do not try again, so nothing is lost silently.
            unwritable_ = true;
            const int reason = errno == ENOENT && folderError_ != 0 ? folderError_ : errno;
            platform::ReportUnwritableLog(path_, reason, staleFile_);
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
    platform::LocalTimeOfDay(time);

    char message[kMaxMessage + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0)
        message[0] = '\0';

    // The file takes CR LF line ends; the debugger output takes the plain line.
    char line[kMaxLine + 1];
    std::snprintf(line, sizeof line, "[%s] %s", time, message);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (OpenFile())
        std::fprintf(file_, "%s\r\n", line);
    platform::SendToDebugOutput(line);
    CloseFile();
}

void Logger::WriteError(const char* message) {
    char time[16];
    platform::LocalTimeOfDay(time);

    char line[kMaxLine + 1];
    std::snprintf(line, sizeof line, "[ ERROR ] - [%s] %s", time, message ? message : "");
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!OpenFile())
        return;
    std::fprintf(file_, "%s\r\n", line);
    CloseFile();
}

Logger& Logger::Instance() {
    const std::lock_guard<std::mutex> lock(InstanceMutex());
    std::unique_ptr<Logger>& slot = InstanceSlot();
    if (!slot) {
        // Where platform/user_files.h puts the files the program writes.
        slot = InFolder(platform::UserFileFoldersOfThisProgram().log);
    }
    return *slot;
}

std::unique_ptr<Logger> Logger::InFolder(const std::string& folder) {
    if (folder.empty()) {
        return std::make_unique<Logger>(std::string());
    }
    std::error_code error;
    platform::MakeUserFolder(folder, &error);
    return std::make_unique<Logger>(folder + kFileName, error.value());
}

void Logger::RedirectInstance(const std::string& path) {
    std::unique_ptr<Logger> next = std::make_unique<Logger>(path);
    const std::lock_guard<std::mutex> lock(InstanceMutex());
    InstanceSlot() = std::move(next);
}

}  // namespace WorkSpace
