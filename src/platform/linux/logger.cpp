#include "platform/logger.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/user_files.h"

namespace WorkSpace {
namespace {

// "HH:MM:SS" of the local time, 24-hour clock.
void FormatTime(char (&out)[16]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr ||
        std::strftime(out, sizeof out, "%H:%M:%S", &local) == 0) {
        out[0] = '\0';
    }
}

std::unique_ptr<Logger>& InstanceSlot() {
    static std::unique_ptr<Logger> instance;
    return instance;
}

}  // namespace

Logger::Logger(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) {
        std::remove(path_.c_str());
    }
    OpenFile();
}

Logger::~Logger() {
    CloseFile();
}

bool Logger::OpenFile() {
    if (file_ == nullptr && !unwritable_) {
        file_ = path_.empty() ? nullptr : std::fopen(path_.c_str(), "ab");
        if (file_ == nullptr) {
            // Said once; the later entries do not try again, so nothing is lost silently.
            unwritable_ = true;
            const int error = errno;
            std::fprintf(stderr,
                         "%s: cannot write the log file '%s' (%s); log entries go to "
                         "standard error only\n",
                         program_invocation_short_name, path_.c_str(),
                         path_.empty() ? "no folder for it" : std::strerror(error));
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
    if (n < 0) {
        message[0] = '\0';
    }

    // The file takes CR LF line ends; standard error takes the plain line.
    char line[kMaxLine + 1];
    std::snprintf(line, sizeof line, "[%s] %s", time, message);
    if (OpenFile()) {
        std::fprintf(file_, "%s\r\n", line);
    }
    std::fprintf(stderr, "%s\n", line);
    CloseFile();
}

void Logger::WriteError(const char* message) {
    char time[16];
    FormatTime(time);

    char line[kMaxLine + 1];
    std::snprintf(line, sizeof line, "[ ERROR ] - [%s] %s", time, message ? message : "");
    if (!OpenFile()) {
        return;
    }
    std::fprintf(file_, "%s\r\n", line);
    CloseFile();
}

Logger& Logger::Instance() {
    std::unique_ptr<Logger>& slot = InstanceSlot();
    if (!slot) {
        // Beside a portable program, or in the user's state folder for an installed one.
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
