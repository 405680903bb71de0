// Replacing the settings file on Windows: the new bytes go to a temporary file beside it,
// "<name>.<process id>-<number>.tmp", flushed to disk, which then takes the old file's place
// in one rename (MoveFileExW over the old file: there is no moment without a file under the
// name, which ReplaceFileW's several steps cannot promise). A reader sees the old content or
// the new, never a mix. A temporary file that an interrupted save left behind never blocks a
// later one (each save takes a name of its own) and is removed by the next save that
// succeeds: only then, since while the file itself is missing such a leftover may be the
// last complete copy (InterruptedReplacements).

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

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

// The folder part of `path`, ending with its separator (empty when it has none).
std::wstring FolderOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring NameOf(const std::wstring& path) {
    return path.substr(FolderOf(path).size());
}

// The process id in a temporary file's name "<name>.<digits>-<digits>.tmp" (compared without
// regard to case, as Windows names are), or false for any other name.
bool ParseTemporaryName(const std::wstring& entry, const std::wstring& name, DWORD& processId) {
    constexpr std::wstring_view kEnd = L".tmp";
    if (entry.size() < name.size() + 1 + 3 + kEnd.size() ||
        CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                             static_cast<int>(name.size()), TRUE) != CSTR_EQUAL ||
        entry[name.size()] != L'.' ||
        CompareStringOrdinal(entry.c_str() + entry.size() - kEnd.size(),
                             static_cast<int>(kEnd.size()), kEnd.data(),
                             static_cast<int>(kEnd.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    const std::wstring middle =
        entry.substr(name.size() + 1, entry.size() - name.size() - 1 - kEnd.size());
    const size_t dash = middle.find(L'-');
    if (dash == 0 || dash == std::wstring::npos || dash + 1 == middle.size() || dash > 10)
        return false;
    for (size_t i = 0; i < middle.size(); ++i) {
        if (i != dash && !std::iswdigit(middle[i]))
            return false;
    }
    const unsigned long long id = std::wcstoull(middle.substr(0, dash).c_str(), nullptr, 10);
    if (id > 0xFFFFFFFFull)
        return false;
    processId = static_cast<DWORD>(id);
    return true;
}

uint64_t AsNumber(const FILETIME& time) {
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// True while the process named in a temporary file's name may still be writing it: a process
// with that id runs and started before the file was last written (an id is reused once its
// process has ended; under Wine the first process of a session always has the same one).
bool WriterMayLive(DWORD processId, const FILETIME& fileWritten) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;  // another user's process: leave it be
    FILETIME created{}, exited{}, kernel{}, user{};
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    const bool known = GetProcessTimes(process, &created, &exited, &kernel, &user) != 0;
    CloseHandle(process);
    return running && (!known || AsNumber(created) <= AsNumber(fileWritten));
}

struct Temporary {
    std::wstring path;
    FILETIME written{};
    DWORD processId = 0;
};

// The temporary files of interrupted or running replaces of `target`, newest first.
std::vector<Temporary> TemporariesOf(const std::wstring& target) {
    std::vector<Temporary> found;
    const std::wstring folder = FolderOf(target);
    const std::wstring name = NameOf(target);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((target + L".*-*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        Temporary temporary;
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                0 &&
            ParseTemporaryName(entry.cFileName, name, temporary.processId)) {
            temporary.path = folder + entry.cFileName;
            temporary.written = entry.ftLastWriteTime;
            found.push_back(std::move(temporary));
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end(), [](const Temporary& a, const Temporary& b) {
        return AsNumber(a.written) > AsNumber(b.written);
    });
    return found;
}

// Removes the temporary files that earlier saves left when they were cut short. One that a
// live save still writes is kept: its writer holds it open without sharing, so it cannot be
// deleted, and its process is alive.
void RemoveStaleTemporaries(const std::wstring& target, const std::wstring& except) {
    for (const Temporary& temporary : TemporariesOf(target)) {
        if (temporary.path != except && !WriterMayLive(temporary.processId, temporary.written))
            DeleteFileW(temporary.path.c_str());
    }
}

// Creates a temporary file of our own beside `target`, open for writing and shared with
// nobody while it is written. A name that is taken (a leftover, another save) is passed over.
HANDLE CreateTemporary(const std::wstring& target, std::wstring& temporary,
                       std::error_code& error) {
    static std::atomic<uint32_t> counter{GetTickCount()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[48];
        std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lu-%lu.tmp",
                      static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(counter++));
        temporary = target + suffix;
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD reason = GetLastError();
        // A name that is taken fails with "exists", or "access denied" while a deleted file
        // under it is not gone yet; any other failure (no such folder, no right to write in
        // it, a full disk) is the folder's.
        const bool taken = reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS ||
                           (reason == ERROR_ACCESS_DENIED &&
                            GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!taken) {
            error = std::error_code(static_cast<int>(reason), std::system_category());
            return INVALID_HANDLE_VALUE;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return INVALID_HANDLE_VALUE;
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

    std::wstring temporary;
    HANDLE file = CreateTemporary(target, temporary, error);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
    if (!ok)
        error = LastError();
    CloseHandle(file);
    // The new file looks like the old one in Explorer (hidden, say); its rights come from the
    // folder, as those of any file saved there.
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (ok && exists && (attributes & kKept) != 0)
        SetFileAttributesW(temporary.c_str(), attributes & kKept);
    if (ok && !MoveFileExW(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = LastError();
        ok = false;
    }
    if (!ok) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    RemoveStaleTemporaries(target, temporary);
    return true;
}

std::vector<std::string> InterruptedReplacements(const std::string& path) {
    std::vector<std::string> paths;
    for (const Temporary& temporary : TemporariesOf(platform::win32::Widen(path)))
        paths.push_back(platform::win32::Narrow(temporary.path));
    return paths;
}
