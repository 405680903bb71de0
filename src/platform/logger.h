#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace WorkSpace {

// The diagnostic log: "log_output.txt", rebuilt at every start, in the folder that
// platform/user_files.h names (beside a portable program, the user's state folder for an
// installed one). Informational entries go to the file and to standard error; error entries
// only to the file. The file is opened and closed around every entry, so it is complete on
// disk after each one even though the process ends without running destructors. When the file
// cannot be opened, that is said once on standard error and no later entry tries again.
// Safe from any thread: an entry is formatted first, then written whole under a lock held only
// for the file and the debugger output, so entries never interleave.
class Logger {
  public:
    // Deletes the file at `path` (a missing file is no error) and opens it anew for appending.
    // A file that cannot be deleted is emptied; one that cannot be emptied either is named on
    // standard error as an earlier run's.
    // `folderError`: why the file's folder could not be made (0 when it could), said instead of
    // the open's own "no such file" that follows from it.
    explicit Logger(std::string path, int folderError = 0);
    virtual ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // One informational entry "[HH:MM:SS] message"; the formatted message is cut to 127
    // characters.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // One error entry "[ ERROR ] - [HH:MM:SS] message". The message is used as is; it is not a
    // format. Lost when the file cannot be opened.
    void WriteError(const char* message);

    const std::string& Path() const { return path_; }

    // The process-wide log. The first call makes its folder when missing (mode 0700) and the
    // log in it; the program calls it first thing at start-up, so the old file is gone before
    // anything else runs.
    static Logger& Instance();

    // A log named kFileName in `folder` (none when it is empty), the folder made first when
    // missing (mode 0700).
    static std::unique_ptr<Logger> InFolder(const std::string& folder);

    // Points the process-wide log at `path` instead (deleting that file first, as at start-up).
    // Test programs use it so parallel test processes never share a log file.
    static void RedirectInstance(const std::string& path);

    static constexpr const char* kFileName = "log_output.txt";
    static constexpr size_t kMaxMessage = 127;  // characters of an informational message
    static constexpr size_t kMaxLine = 2047;    // characters of a whole entry line

  private:
    // The caller holds mutex_.
    bool OpenFile();
    void CloseFile();

    std::mutex mutex_;  // guards every member below and the entry writes
    std::FILE* file_ = nullptr;
    std::string path_;
    bool unwritable_ = false;  // an open failed: reported, not tried again
    bool staleFile_ = false;   // an earlier run's file stays: neither deleted nor emptied
    int folderError_ = 0;      // why the folder could not be made, or 0
};

}  // namespace WorkSpace
