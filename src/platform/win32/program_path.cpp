// The running program's path on Windows: GetModuleFileNameW, UTF-8 inside the program.

#include "platform/program_path.h"

#include <windows.h>

#include "platform/win32/wide_string.h"

namespace platform {

std::string ProgramPath() {
    // MAX_PATH first; a longer path (long-path aware systems) gets a larger buffer.
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 6; ++attempt) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return win32::Narrow(buffer);
        }
        buffer.resize(buffer.size() * 4);  // cut short: try again with room to spare
    }
    return {};
}

std::string ProgramFolder() {
    return FolderOf(ProgramPath());
}

std::string FolderOf(const std::string& path) {
    // Either separator counts; a drive alone ("C:name") keeps its colon.
    const size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace platform
