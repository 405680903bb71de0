#include "config/win32/picture_list.h"

#include <windows.h>
// windows.h first: the other Windows headers need its types.
#include <commctrl.h>
#include <windowsx.h>

#include <memory>

#include "config/config_texts.h"
#include "config/empty_list_painter.h"
#include "config/win32/dialog_ids.h"
#include "draw2d/canvas.h"
#include "platform/win32/wide_string.h"
#include "resources/archive_picture.h"
#include "resources/languages.h"
#include "resources/resources.h"

namespace config::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;

void PaintEmpty(HWND list) {
    PAINTSTRUCT paint;
    HDC context = BeginPaint(list, &paint);
    if (context != nullptr) {
        RECT client{};
        GetClientRect(list, &client);
        EmptyListInputs inputs;
        inputs.width = client.right - client.left;
        inputs.height = client.bottom - client.top;
        inputs.readLanguage = [](uint32_t& language) {
            return ReadMachineDword(WorkSpace::Translate::kLanguageKey,
                                    WorkSpace::Translate::kLanguageValueName, language);
        };
        inputs.loadPicture = [](const char* name) {
            return LoadArchivePicture(name, &WorkSpace::ZipReader::Instance());
        };
        inputs.hintFirst = texts::Text(texts::kHintFirst);
        inputs.hintSecond = texts::Text(texts::kHintSecond);
        canvas::Surface surface = canvas::Surface::ForContext(context);
        PaintEmptyList(surface, inputs);
    }
    EndPaint(list, &paint);  // the whole area counts as painted
}

// Shows the menu at `where` (screen coordinates) and carries out the choice.
void ShowMenu(HWND list, POINT where, const PictureListCommands& commands) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    const struct {
        UINT id;
        uint32_t text;
    } items[] = {
        {IDM_ADD, texts::kAdd}, {IDM_REMOVE, texts::kRemove}, {IDM_REMOVE_ALL, texts::kRemoveAll}};
    for (const auto& item : items) {
        AppendMenuW(menu, MF_STRING, item.id,
                    platform::win32::Widen(texts::Text(item.text)).c_str());
    }
    HWND dialog = GetParent(list);
    SetForegroundWindow(dialog);
    const UINT choice =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                         where.x, where.y, 0, dialog, nullptr));
    DestroyMenu(menu);
    switch (choice) {
        case IDM_ADD:
            commands.add();
            break;
        case IDM_REMOVE:
            commands.remove();
            break;
        case IDM_REMOVE_ALL:
            commands.removeAll();
            break;
        default:
            break;  // no choice
    }
    InvalidateRect(list, nullptr, TRUE);
    InvalidateRect(dialog, nullptr, TRUE);
}

// From the keyboard: below the selected item, or at the list's top left corner.
POINT KeyboardMenuPoint(HWND list) {
    POINT where{0, 0};
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    RECT item{};
    if (selected != LB_ERR &&
        SendMessageW(list, LB_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
        where = {item.left, item.bottom};
    }
    ClientToScreen(list, &where);
    return where;
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR data) {
    auto* commands = reinterpret_cast<PictureListCommands*>(data);
    switch (message) {
        case WM_RBUTTONDOWN: {
            // The item under the pointer becomes the selected one before the menu shows.
            const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
            if (HIWORD(hit) == 0) {
                SendMessageW(list, LB_SETCURSEL, LOWORD(hit), 0);
            }
            POINT where{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(list, &where);
            ShowMenu(list, where, *commands);
            return 0;
        }
        case WM_CONTEXTMENU:
            // A right click showed it already; this is Shift+F10 or the Menu key.
            if (lParam == -1) {
                ShowMenu(list, KeyboardMenuPoint(list), *commands);
            }
            return 0;
        case WM_ERASEBKGND:
            if (SendMessageW(list, LB_GETCOUNT, 0, 0) == 0) {
                return TRUE;  // the empty list's painting covers it all
            }
            break;
        case WM_PAINT:
            if (SendMessageW(list, LB_GETCOUNT, 0, 0) == 0) {
                PaintEmpty(list);
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (SendMessageW(list, LB_GETCOUNT, 0, 0) == 0) {
                // The list marks the focus with a frame where its first item would be: the
                // empty list's painting goes over it.
                const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
                InvalidateRect(list, nullptr, FALSE);
                return result;
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(list, ListProc, kSubclassId);
            delete commands;
            break;
        default:
            break;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

}  // namespace

void AttachPictureList(void* list, PictureListCommands commands) {
    auto owned = std::make_unique<PictureListCommands>(std::move(commands));
    if (SetWindowSubclass(static_cast<HWND>(list), ListProc, kSubclassId,
                          reinterpret_cast<DWORD_PTR>(owned.get()))) {
        owned.release();  // the subclass owns it until the list's end
    }
}

}  // namespace config::win32
