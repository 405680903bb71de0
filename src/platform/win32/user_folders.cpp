/*
 * Picks the folder for the settings and the log by trying to create a file beside the program, and
 * falls back to the user's local data folder when that fails. UserFileFoldersOfThisProgram runs
 * the probe once, looks up the fallback only when it is needed and hands both results to
 * UserFileFoldersFor, which works on strings alone. Choosing a folder does not create it:
 * MakeUserFolder does that as a separate step.
 */
#include "platform/win32/user_folders.h"

#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <cwchar>

#include "platform/program_path.h"
#include "platform/win32/wide_string.h"

namespace platform::win32 {

namespace {

bool EndsWithSeparator(const std::string& folder) {
    return !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
}

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && !EndsWithSeparator(folder))
        folder += '\\';
    return folder;
}

}  // namespace

UserFileFolders UserFileFoldersFor(const std::string& programFolder, bool programFolderWritable,
                                   const std::string& localAppData) {
    UserFileFolders folders;
    if (programFolderWritable && !programFolder.empty()) {
        folders.settings = folders.log = WithSeparator(programFolder);
    } else if (!localAppData.empty()) {
        // The inner call puts a separator before the folder name, the outer one ends the result
        // with one: "C:\Data" and "C:\Data\" both give "C:\Data\", the name, then "\".
        folders.settings = folders.log =
            WithSeparator(WithSeparator(localAppData) + kLocalAppDataFolderName);
    }
    return folders;
}

bool FolderIsWritable(const std::string& folder) {
    if (folder.empty())
        return false;
    // The process id keeps two processes apart and the counter two calls within one process.
    // CREATE_NEW fails on a name that exists, so a clash would make a writable folder look
    // read-only.
    static std::atomic<unsigned> counter{0};
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L".qoravex-blobs-probe-%lu-%u",
                  static_cast<unsigned long>(GetCurrentProcessId()), counter++);
    const std::wstring path = Widen(WithSeparator(folder)) + name;
    // Deleted when closed; hidden and temporary so that nobody ever sees it.
    HANDLE file = CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

std::string LocalAppDataFolder() {
    // Without a buffer the call returns the size including the terminator: 0 means unset, 1 set
    // but empty. Both go on to the known folder.
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (n > 1) {
        std::wstring value(n, L'\0');
        const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), n);
        // On success the length comes back without the terminator, so it is below n. A value that
        // grew between the two calls gives n or more and is not used.
        if (got > 0 && got < n) {
            value.resize(got);
            return Narrow(value);
        }
    }
    PWSTR known = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)))
        result = Narrow(known);
    // Must run whether or not the lookup succeeded; a null pointer is fine here.
    CoTaskMemFree(known);
    return result;
}

}  // namespace platform::win32

namespace platform {

bool IsInstalledProgramFolder(const std::string& programFolder) {
    // An empty folder also counts as installed, because the probe fails on it.
    return !win32::FolderIsWritable(programFolder);
}

UserFileFolders UserFileFoldersOfThisProgram() {
    const std::string program = ProgramFolder();
    const bool writable = win32::FolderIsWritable(program);
    return win32::UserFileFoldersFor(program, writable,
                                     writable ? std::string() : win32::LocalAppDataFolder());
}

bool MakeUserFolder(const std::string& folder, std::error_code* error) {
    if (folder.empty()) {
        if (error != nullptr)
            *error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // Every missing folder from the top down; one that exists already is fine.
    const std::wstring path = win32::Widen(folder);
    // For "C:\A\B\" the separator after the colon is skipped, then "C:\A" and "C:\A\B" are
    // created. Results are ignored here, since the check of the whole path below decides.
    for (size_t at = path.find_first_of(L"\\/", 0); at != std::wstring::npos;
         at = path.find_first_of(L"\\/", at + 1)) {
        if (at > 0 && path[at - 1] != L':')
            CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    }
    const bool made = CreateDirectoryW(path.c_str(), nullptr);
    // Read before GetFileAttributesW, which can overwrite the thread's last error.
    const DWORD reason = made ? ERROR_SUCCESS : GetLastError();
    // CreateDirectoryW also fails when the folder exists, so the attributes decide. A plain file
    // of that name lacks the directory bit and counts as a failure.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return true;
    // Why the folder is not there: the system's reason for the last step that failed.
    if (error != nullptr)
        *error = std::error_code(static_cast<int>(reason == ERROR_SUCCESS ? ERROR_PATH_NOT_FOUND
                                                                          : reason),
                                 std::system_category());
    return false;
}

}  // namespace platform
