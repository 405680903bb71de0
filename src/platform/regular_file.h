#pragma once

// Reading files named by the user or the installation (pictures, the settings file, the
// registry file) without ever stalling: a FIFO, a device or a socket under such a name would
// block an ordinary open or read for good, or feed it endless bytes. These files are opened
// without blocking and read only when they are regular files.

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// An open file descriptor, closed with its owner.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();

  private:
    int fd_ = -1;
};

// Opens `path` for reading without waiting on it. The descriptor is open only when the path
// names a regular file (after symbolic links); it then reads in the ordinary blocking way.
FileDescriptor OpenRegularFile(const std::string& path);

// A stream for binary reading over `file`, which it takes over (the stream closes it). Null,
// with the file closed, when `file` is not open or the stream cannot be made.
std::FILE* ReadStreamOf(FileDescriptor file);

enum class FileReadResult {
    Ok,
    Unreadable,  // missing, not permitted, or a read error
    NotRegular,  // a directory, FIFO, device or socket
    TooLarge,    // more than the caller's limit
};

// True when `path` names an existing regular file (after symbolic links), without opening it
// for reading: a folder, a device, a FIFO or a name that does not exist is none.
bool IsRegularFile(const std::string& path);

// Reads the whole regular file at `path` into `bytes` when it holds at most `maxBytes` bytes.
// On any other outcome `bytes` is left empty. Never throws: no memory for the content counts
// as Unreadable.
FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes);

}  // namespace platform
