#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Writes every byte to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The path a write should go to: the target of a symbolic link, else the path itself.
std::string ResolveLink(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    // A dangling link: writing through it creates its target, as an in-place write would.
    return resolved ? std::string(resolved.get()) : path;
}

bool WriteInPlace(const std::string& path, std::string_view bytes, std::error_code& error) {
    // Opened without blocking: a FIFO that nobody reads fails (ENXIO) instead of hanging the
    // dialog; once open, the writes block as usual.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = LastError();
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = LastError();
        close(fd);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    if (!ok) {
        error = LastError();
    }
    if (close(fd) != 0 && ok) {
        error = LastError();
        ok = false;
    }
    return ok;
}

// The folder part of `path` ("." when it has none), for flushing the rename to disk.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t NewFileMode() {
    // The process's file-creation mask, read back at once; set-up of a new settings file only
    // happens on the dialog's thread, with no other thread creating files.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view bytes, std::error_code& error) {
    error.clear();
    const std::string target = ResolveLink(path);

    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        return WriteInPlace(target, bytes, error);
    }
    // A read-only file stays as it is: one the caller may not write, and one without any
    // write permission, which marks it read-only for every user, the superuser included.
    if (exists && access(target.c_str(), W_OK) != 0) {
        error = LastError();
        return false;
    }
    if (exists && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        error = std::make_error_code(std::errc::permission_denied);
        return false;
    }

    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return false;
    }
    const mode_t mode = exists ? (info.st_mode & 07777) : NewFileMode();
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    if (!ok) {
        error = LastError();
    }
    if (close(fd) != 0 && ok) {
        error = LastError();
        ok = false;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        error = LastError();
        ok = false;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}
