#include "platform/linux/wayland/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

namespace platform::wayland {

namespace {

// The runtime folder itself, not a link to one, owned by this user and writable by no one
// else (so no other user can put a file or a link under the lock's name).
int OpenOwnFolder(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The display's socket name: WAYLAND_DISPLAY may name the socket in the runtime folder by
// name or by its full path, and both must lead to one lock.
std::string SocketName(const char* runtimeFolder, const char* display) {
    std::string name = display != nullptr && display[0] != '\0' ? display : "wayland-0";
    std::string folder = runtimeFolder;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    folder += '/';
    if (name.compare(0, folder.size(), folder) == 0) {
        const size_t start = name.find_first_not_of('/', folder.size());
        if (start != std::string::npos && name.find('/', start) == std::string::npos) {
            name.erase(0, start);
        }
    }
    return name;
}

std::string LockName(const char* runtimeFolder, const char* display) {
    std::string name = SocketName(runtimeFolder, display);
    for (char& c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) {
            c = '_';
        }
    }
    return "qoravex-blobs-" + name + ".lock";
}

}  // namespace

SessionLock::SessionLock(const char* runtimeFolder, const char* display) {
    if (runtimeFolder == nullptr || runtimeFolder[0] != '/') {
        return;
    }
    const int folder = OpenOwnFolder(runtimeFolder);
    if (folder < 0) {
        return;
    }
    // No link followed; a FIFO or a device under the name neither blocks nor gets used.
    const int fd = openat(folder, LockName(runtimeFolder, display).c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    close(folder);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        outcome_ = held ? Outcome::HeldByAnother : Outcome::Unavailable;
        return;
    }
    fd_ = fd;
    outcome_ = Outcome::Taken;
}

SessionLock::~SessionLock() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

}  // namespace platform::wayland
