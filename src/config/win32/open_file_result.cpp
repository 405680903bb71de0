/*
 * Cuts the open-file dialog's NUL-separated answer into full paths, and builds the filter string
 * for that dialog.
 */
#include "config/win32/open_file_result.h"

namespace config::win32 {

std::vector<std::wstring> SplitFileDialogResult(std::wstring_view buffer) {
    std::vector<std::wstring> entries;
    size_t start = 0;
    // An empty entry ends the list, so each entry cut below has a first character for front() to
    // read.
    while (start < buffer.size() && buffer[start] != L'\0') {
        size_t end = buffer.find(L'\0', start);
        if (end == std::wstring_view::npos) {
            end = buffer.size();
        }
        std::wstring_view entry = buffer.substr(start, end - start);
        if (entry.front() == L'"') {
            entry.remove_prefix(1);
        }
        entries.emplace_back(entry);
        // With no closing NUL this is size + 1, and the loop ends.
        start = end + 1;
    }
    if (entries.size() < 2) {
        return entries;
    }
    // A folder, then names in it.
    std::wstring folder = std::move(entries.front());
    // A lone quote leaves the folder empty, and back() needs a character.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    std::vector<std::wstring> paths;
    paths.reserve(entries.size() - 1);
    for (size_t i = 1; i < entries.size(); ++i) {
        paths.push_back(folder + entries[i]);
    }
    return paths;
}

std::wstring PictureFileFilter(std::wstring_view description) {
    std::wstring filter(description);
    filter.append(L" (").append(kPicturePatterns).append(L")");
    // Pushed as a character, since appending the literal L"\0" would add nothing.
    filter.push_back(L'\0');
    filter.append(kPicturePatterns);
    filter.push_back(L'\0');
    return filter;
}

}  // namespace config::win32
