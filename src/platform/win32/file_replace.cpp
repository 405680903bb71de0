// Replacing the settings file on Windows: the new bytes go to a temporary file beside it,
// flushed to disk, which then takes the old file's place in one step (ReplaceFileW keeps the
// old file's attributes and security; MoveFileExW when there is no old file yet). A reader
// sees the old content or the new, never a mix; a failure leaves the old file as it was and
// no temporary file behind.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "platform/file_replace.h"
#include "platform/win32/wide_string.h"

namespace {

std::error_code LastError() {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data(), want, &wrote, nullptr) || wrote == 0)
            return false;
        bytes.remove_prefix(wrote);
    }
    return true;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view bytes, std::error_code& error) {
    error.clear();
    const std::wstring target = platform::win32::Widen(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        // A read-only file is the user's wish to keep it; a folder is not a settings file.
        error = std::make_error_code(std::errc::permission_denied);
        return false;
    }

    static std::atomic<unsigned> counter{0};
    wchar_t suffix[48];
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lu-%u.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId()), counter++);
    const std::wstring temporary = target + suffix;
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastError();
        return false;
    }
    const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
    if (!written)
        error = LastError();
    CloseHandle(file);

    bool replaced = false;
    if (written) {
        if (exists) {
            replaced = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        }
        // No old file, or one that ReplaceFileW cannot take the place of (another volume's
        // rules, a file system without it): a move that replaces in one step.
        if (!replaced) {
            replaced = MoveFileExW(temporary.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        }
        if (!replaced)
            error = LastError();
    }
    if (!replaced)
        DeleteFileW(temporary.c_str());
    return replaced;
}
