#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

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

// The folder part of `path` ("." when it has none).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the kernel's protected_symlinks rule lets this process follow the link `link`
// (owned by `linkOwner`): in a sticky folder that anyone may write (such as /tmp), only a link
// of the process's own user or of the folder's owner is followed. The chain is resolved here,
// not by the kernel, so the rule is applied here too: another user's planted link never makes
// the dialog replace or create a file where that link points.
bool MayFollowLink(const std::string& link, uid_t linkOwner) {
    struct stat folder {};
    if (stat(FolderOf(link).c_str(), &folder) != 0) {
        return false;
    }
    const bool sharedSticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !sharedSticky || linkOwner == geteuid() || linkOwner == folder.st_uid;
}

// The path a write should go to: the end of a chain of symbolic links, also when that end
// does not exist yet (a dangling link stays a link and its target is created), else the path
// itself. False for a chain too long to follow (ELOOP), a link that cannot be read, or one
// the kernel would not follow either (EACCES, see MayFollowLink).
bool ResolveLink(const std::string& path, std::string& resolved, std::error_code& error) {
    constexpr int kMaxLinks = 40;  // as the kernel follows them
    resolved = path;
    for (int depth = 0; depth <= kMaxLinks; ++depth) {
        struct stat info {};
        if (lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true;
        }
        if (!MayFollowLink(resolved, info.st_uid)) {
            error = std::make_error_code(std::errc::permission_denied);
            return false;
        }
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = readlink(resolved.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0) {
            error =
                n < 0 ? LastError() : std::make_error_code(std::errc::no_such_file_or_directory);
            return false;
        }
        std::string target(buffer.data(), static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = resolved.rfind('/');
            target = (slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1)) +
                     target;
        }
        resolved = std::move(target);
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return false;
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

mode_t NewFileMode() {
    // The process's file-creation mask, read back at once; set-up of a new settings file only
    // happens on the dialog's thread, with no other thread creating files.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The name part of a path.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for "<name>.XXXXXX" with six of the letters and digits mkostemp puts there.
bool IsTemporaryName(const char* entry, const std::string& name) {
    const std::string_view candidate(entry);
    constexpr size_t kSuffix = 7;  // the dot and six characters
    if (candidate.size() != name.size() + kSuffix || candidate.compare(0, name.size(), name) != 0 ||
        candidate[name.size()] != '.') {
        return false;
    }
    for (char c : candidate.substr(name.size() + 1)) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

// Removes the temporary files that earlier replaces of `target` left behind when they were
// interrupted (killed, power lost): regular files named "<target>.XXXXXX" beside it, owned by
// this user or by the target's owner. A writer holds a lock on its temporary file for as long
// as it lives, so a file that can be locked has no writer any more; one that cannot belongs to
// a save in progress and stays.
void RemoveStaleTemporaries(const std::string& target, uid_t targetOwner) {
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return;
    }
    DIR* entries = fdopendir(folderFd);
    if (entries == nullptr) {
        close(folderFd);
        return;
    }
    const uid_t me = geteuid();
    while (const dirent* entry = readdir(entries)) {
        if (!IsTemporaryName(entry->d_name, name)) {
            continue;
        }
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || (info.st_uid != me && info.st_uid != targetOwner)) {
            continue;
        }
        int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            fd = openat(folderFd, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        // Still the file examined above, and no writer holds it.
        if (fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino &&
            opened.st_dev == info.st_dev && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlinkat(folderFd, entry->d_name, 0);
        }
        close(fd);
    }
    closedir(entries);  // closes folderFd too
}

// Makes the temporary file for a replace of `target` and locks it for this writer's life (see
// RemoveStaleTemporaries). -1 with `error` set on failure; `temporary` holds its path.
int CreateLockedTemporary(const std::string& target, std::string& temporary,
                          std::error_code& error) {
    // Another process's cleaning may take a new file in the moment before it is locked: the
    // path is then no longer this file, and a fresh one is made.
    for (int attempt = 0; attempt < 5; ++attempt) {
        temporary = target + ".XXXXXX";
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            error = LastError();
            return -1;
        }
        struct stat opened {};
        struct stat named {};
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0 &&
            lstat(temporary.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev) {
            return fd;
        }
        close(fd);
    }
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
    return -1;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view bytes, std::error_code& error) {
    error.clear();
    std::string target;
    if (!ResolveLink(path, target, error)) {
        return false;
    }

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

    RemoveStaleTemporaries(target, exists ? info.st_uid : geteuid());
    std::string temporary;
    const int fd = CreateLockedTemporary(target, temporary, error);
    if (fd < 0) {
        return false;
    }
    const mode_t mode = exists ? (info.st_mode & 07777) : NewFileMode();
    // The file keeps its owner and group: the superuser saving a user's file must not make it
    // the superuser's. A new file of the superuser's in a user's folder becomes that user's.
    // Another user may only give a file to themselves (EPERM), as any editor does.
    uid_t owner = exists ? info.st_uid : geteuid();
    gid_t group = exists ? info.st_gid : getegid();
    struct stat folderInfo {};
    if (!exists && geteuid() == 0 && stat(FolderOf(target).c_str(), &folderInfo) == 0) {
        owner = folderInfo.st_uid;
        group = folderInfo.st_gid;
    }
    bool ok = (owner == geteuid() && group == getegid()) || fchown(fd, owner, group) == 0 ||
              errno == EPERM;
    ok = ok && fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    if (!ok) {
        error = LastError();
    }
    // The lock lives on in a second descriptor until the rename is done, so that no other
    // save takes the finished file for a stale one.
    const int lock = dup(fd);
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
    }
    if (lock >= 0) {
        close(lock);
    }
    if (!ok) {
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

std::vector<std::string> InterruptedReplacements(const std::string&) {
    // The rename over the old file is the only step that changes the name: a replace cut
    // short leaves the old file, or none before the first save, which needs no stand-in.
    return {};
}
