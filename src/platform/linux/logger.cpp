// The diagnostic log's needs on Linux: the local time, the file, standard error as the
// debugger output.

#include <cerrno>
#include <cstring>
#include <ctime>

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

bool RemoveLogFile(const std::string& path) {
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    // Not deletable (a folder without write access): emptied instead, so it holds this run's
    // entries only.
    return truncate(path.c_str(), 0) == 0;
}

std::FILE* OpenLogForAppend(const std::string& path) {
    return std::fopen(path.c_str(), "ab");
}

void SendToDebugOutput(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

void ReportUnwritableLog(const std::string& path, int error, bool staleFile) {
    // A file that stays from an earlier run would pass for this run's: say so.
    std::fprintf(stderr,
                 "%s: cannot write the log file '%s' (%s); log entries go to standard error "
                 "only%s\n",
                 program_invocation_short_name, path.c_str(),
                 path.empty() ? "no folder for it" : std::strerror(error),
                 staleFile ? "; the file there is from an earlier run" : "");
}

}  // namespace platform
