/*
 * Reads the names out of a shell drop by asking DragQueryFileW for the count, then for each name's
 * length and text.
 */
#include "config/win32/drop_list.h"

#include <windows.h>
// windows.h first: the other Windows headers need its types.
#include <shellapi.h>

#include "platform/win32/wide_string.h"

namespace config::win32 {

std::vector<std::string> DroppedPaths(void* drop) {
    std::vector<std::string> paths;
    if (drop == nullptr) {
        return paths;
    }
    HDROP handle = static_cast<HDROP>(drop);
    // Index 0xFFFFFFFF asks for the number of files.
    const UINT count = DragQueryFileW(handle, 0xFFFFFFFF, nullptr, 0);
    std::wstring path;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(handle, i, nullptr, 0);
        if (length == 0) {
            continue;
        }
        // The length leaves out the final NUL, so the buffer has one more character, removed again
        // below.
        path.assign(length + 1, L'\0');
        const UINT copied = DragQueryFileW(handle, i, path.data(), length + 1);
        path.resize(copied);
        paths.push_back(platform::win32::Narrow(path));
    }
    return paths;
}

}  // namespace config::win32
