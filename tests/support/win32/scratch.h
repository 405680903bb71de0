#pragma once

// Helpers of the Windows tests: fixtures beside the test program, scratch folders with
// non-ASCII names, whole files read and written through UTF-16 paths.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/program_path.h"
#include "platform/win32/wide_string.h"

namespace win32test {

using platform::win32::Narrow;
using platform::win32::Widen;

// A fixture file's path (UTF-8).
inline std::string Fixture(const std::string& name) {
    return platform::ProgramFolder() + "win32_fixtures\\" + name;
}

inline std::string ReadAll(const std::string& path) {
    std::string bytes;
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

inline bool WriteAll(const std::string& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD wrote = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
        wrote == bytes.size();
    CloseHandle(file);
    return ok;
}

inline bool Exists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A fresh folder under the temporary folder whose name holds German, Cyrillic and Japanese
// letters; removed with everything in it when the object goes.
class ScratchFolder {
  public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static unsigned counter = 0;
        path_ = Narrow(temp) + "blobs-Grüße-Привет-写真-" + std::to_string(GetCurrentProcessId()) +
                "-" + std::to_string(counter++) + "\\";
        CreateDirectoryW(Widen(path_).c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(Widen(path_)); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // The folder, ending with a backslash (UTF-8).
    const std::string& path() const { return path_; }

  private:
    static void Remove(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = folder + name;
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(path + L"\\");
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }
    std::string path_;
};

// The names of the files in `folder` (UTF-8), "." and ".." left out.
inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((Widen(folder) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace win32test
