// Reading files on Windows: opened through CreateFileW with the UTF-16 path, always in
// binary mode, and read only when they are files on disk (not a directory, console, pipe or
// other device under the name).

#include "platform/regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <new>

#include "platform/win32/wide_string.h"

namespace platform {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        _close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            _close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {

// The file at `path` opened for reading, or INVALID_HANDLE_VALUE; `regular` says whether it
// is a file on disk. Others may go on reading, writing and deleting it meanwhile.
HANDLE OpenForReading(const std::string& path, bool& regular) {
    regular = false;
    HANDLE handle = CreateFileW(win32::Widen(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return handle;
    BY_HANDLE_FILE_INFORMATION info{};
    regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return handle;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
    // No access asked: the question is answered for a file the user may not read, too.
    HANDLE handle = CreateFileW(win32::Widen(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(handle, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    return regular;
}

FileDescriptor OpenRegularFile(const std::string& path) {
    bool regular = false;
    HANDLE handle = OpenForReading(path, regular);
    if (handle == INVALID_HANDLE_VALUE)
        return FileDescriptor();
    if (!regular) {
        CloseHandle(handle);
        return FileDescriptor();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return FileDescriptor();
    }
    return FileDescriptor(fd);  // the descriptor owns the handle now
}

std::FILE* ReadStreamOf(FileDescriptor file) {
    if (!file.IsOpen())
        return nullptr;
    std::FILE* stream = _fdopen(file.Get(), "rb");
    if (stream != nullptr)
        file.Release();  // the stream owns the descriptor now
    return stream;
}

FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes) {
    bytes->clear();
    bool regular = false;
    HANDLE handle = OpenForReading(path, regular);
    if (handle == INVALID_HANDLE_VALUE)
        return FileReadResult::Unreadable;
    FileReadResult result = FileReadResult::Ok;
    LARGE_INTEGER size{};
    if (!regular) {
        result = FileReadResult::NotRegular;
    } else if (!GetFileSizeEx(handle, &size) || size.QuadPart < 0) {
        result = FileReadResult::Unreadable;
    } else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        result = FileReadResult::TooLarge;
    } else {
        try {
            // The file may grow while it is read: read up to one byte past the limit to see it.
            std::string content(static_cast<size_t>(size.QuadPart), '\0');
            size_t have = 0;
            for (;;) {
                if (have == content.size()) {
                    if (content.size() > maxBytes)
                        break;
                    content.resize(content.size() + 4096);
                }
                const DWORD want =
                    static_cast<DWORD>(std::min<size_t>(content.size() - have, size_t{1} << 30));
                DWORD got = 0;
                if (!ReadFile(handle, content.data() + have, want, &got, nullptr)) {
                    result = FileReadResult::Unreadable;
                    break;
                }
                if (got == 0)
                    break;
                have += got;
            }
            content.resize(have);
            if (result == FileReadResult::Ok && have > maxBytes)
                result = FileReadResult::TooLarge;
            if (result == FileReadResult::Ok)
                *bytes = std::move(content);
        } catch (...) {  // no memory for the content
            result = FileReadResult::Unreadable;
        }
    }
    CloseHandle(handle);
    return result;
}

}  // namespace platform
