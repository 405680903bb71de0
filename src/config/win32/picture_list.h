#pragma once

#include <functional>

namespace config::win32 {

// The dialog's picture commands, as the list's popup menu calls them.
struct PictureListCommands {
    std::function<void()> add;
    std::function<void()> remove;
    std::function<void()> removeAll;
};

// Gives the list box `list` (an HWND) the picture list's own behaviour, until it is destroyed:
// a right click selects the item under the pointer and shows the popup menu (Add, Remove,
// Remove All) there; Shift+F10 and the Menu key show it at the selected item. While the list
// holds no items it shows the language's background picture or the two hint texts.
void AttachPictureList(void* list, PictureListCommands commands);

}  // namespace config::win32
