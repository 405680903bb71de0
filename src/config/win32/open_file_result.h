#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace config::win32 {

// The full paths that the open-file dialog's answer names. `buffer` is the whole answer buffer:
// one full path, or a folder followed by the chosen names, each ended by a NUL and the whole
// ended by a further NUL. A name is joined to the folder with one backslash (a root folder such
// as C:\ already ends with one). A leading double quote of an entry is dropped. The whole
// buffer is read, however many names were chosen; an answer without its final NUL ends at the
// buffer's end.
std::vector<std::wstring> SplitFileDialogResult(std::wstring_view buffer);

// The picture types the open-file dialog offers.
inline constexpr std::wstring_view kPicturePatterns = L"*.bmp;*.jpg;*.png;*.tiff;*.tif";

// The open-file dialog's filter: `description` with its patterns after it in brackets, as
// Windows dialogs show a filter ("Image Files (*.bmp;*.jpg;...)"), then the patterns, each
// ended by a NUL; the string's own NUL ends the list.
std::wstring PictureFileFilter(std::wstring_view description);

}  // namespace config::win32
