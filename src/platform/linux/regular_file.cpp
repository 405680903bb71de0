#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/bounded_read.h"

namespace platform {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::FILE* ReadStreamOf(FileDescriptor file) {
    if (!file.IsOpen())
        return nullptr;
    std::FILE* stream = fdopen(file.Get(), "rb");
    if (stream != nullptr)
        file.Release();  // the stream owns the descriptor now
    return stream;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FileDescriptor OpenRegularFile(const std::string& path) {
    // O_NONBLOCK makes the open of a FIFO without a writer return at once; the type check
    // below then turns it away before any read could wait.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen()) {
        return file;
    }
    struct stat st {};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return FileDescriptor();
    }
    const int flags = fcntl(file.Get(), F_GETFL);
    if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return FileDescriptor();
    }
    return file;
}

FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes) {
    bytes->clear();
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen()) {
        return FileReadResult::Unreadable;
    }
    struct stat st {};
    if (fstat(file.Get(), &st) != 0) {
        return FileReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        return FileReadResult::NotRegular;
    }
    const auto readSome = [&file](char* out, size_t room) -> int64_t {
        for (;;) {
            const ssize_t n = read(file.Get(), out, room);
            if (n >= 0 || errno != EINTR) {
                return n;
            }
        }
    };
    return ReadWithinLimit(static_cast<uint64_t>(std::max<off_t>(st.st_size, 0)), maxBytes,
                           readSome, bytes);
}

}  // namespace platform
