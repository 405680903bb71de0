// The diagnostic log's needs on Linux: the local time, the file, standard error as the
// debugger output.

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log_output.h"

namespace platform {

void LocalTimeOfDay(char (&out)[16]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr ||
        std::strftime(out, sizeof out, "%H:%M:%S", &local) == 0) {
        out[0] = '\0';
    }
}

namespace {

// Opens the log file itself, never what a link in its place points to (a link swapped in
// between two entries would otherwise send them, and the file's creation, wherever it
// points), and only a regular file (a FIFO never blocks an entry).
int OpenLogFile(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

bool RemoveLogFile(const std::string& path) {
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) {
        return false;
    }
    const int fd = OpenLogFile(path, O_TRUNC);
    if (fd < 0) {
        return true;
    }
    close(fd);
    return false;
}

std::FILE* OpenLogForAppend(const std::string& path) {
    const int fd = OpenLogFile(path, O_CREAT | O_APPEND);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "ab");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

void SendToDebugOutput(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

void ReportUnwritableLog(const std::string& path, int error, bool staleFile) {
    std::fprintf(stderr,
                 "%s: cannot write the log file '%s' (%s); log entries go to standard error "
                 "only%s\n",
                 program_invocation_short_name, path.c_str(),
                 path.empty() ? "no folder for it" : std::strerror(error),
                 staleFile ? "; the file there is from an earlier run" : "");
}

}  // namespace platform
