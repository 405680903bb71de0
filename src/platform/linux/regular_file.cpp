/*
 * Opens and reads files while turning away whatever is not a regular file. OpenRegularFile and
 * ReadRegularFile check the descriptor they have already opened, so the file checked is the file
 * read even if the path is replaced meanwhile. FileDescriptor closes what it holds on the early
 * returns, and ReadStreamOf passes that ownership on to a stdio stream.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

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
        // Release leaves `other` empty, so its destructor does not close the same descriptor
        // again.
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
    // If fdopen fails, `file` still owns the descriptor and closes it.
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
    // Only the open needed O_NONBLOCK; it is removed while the other status flags are kept, so
    // callers get an ordinary blocking descriptor.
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
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        return FileReadResult::TooLarge;
    }
    try {
        // The file may grow while it is read: one byte more than the limit is enough to know.
        bytes->resize(static_cast<size_t>(st.st_size) + 1);
        size_t filled = 0;
        for (;;) {
            if (filled == bytes->size()) {
                // The buffer never grows past maxBytes + 1. With a limit of 10 and 3 bytes
                // reported, it starts at 4, grows to min(11, 4104) = 11, and an eleventh byte
                // means TooLarge.
                if (filled > maxBytes) {
                    bytes->clear();
                    return FileReadResult::TooLarge;
                }
                bytes->resize(std::min(maxBytes + 1, filled * 2 + 4096));
            }
            const ssize_t n = read(file.Get(), bytes->data() + filled, bytes->size() - filled);
            // Only a read of 0 bytes marks the end; a short read just goes round again.
            if (n == 0) {
                break;
            }
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                bytes->clear();
                return FileReadResult::Unreadable;
            }
            filled += static_cast<size_t>(n);
        }
        bytes->resize(filled);
    } catch (const std::bad_alloc&) {
        bytes->clear();
        // clear alone keeps the capacity, so the memory is asked back separately when it has run
        // short.
        bytes->shrink_to_fit();
        return FileReadResult::Unreadable;
    }
    return FileReadResult::Ok;
}

}  // namespace platform
