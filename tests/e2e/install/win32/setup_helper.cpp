// What the setup program's end-to-end tests do from inside the Wine prefix, where the setup's
// window handles are known: `setup_helper.exe COMMAND ...` acts on the open setup window (the
// top-level dialog whose caption starts with "Qoravex Blobs") and prints to FILE:
//   components FILE     one line per item of the components page's tree: its text, a tab and
//                       "checked" or "unchecked"
//   dump FILE           every window of the setup: class, id, visibility and text
//   click ID            clicks the setup window's button ID (1 Next/Install/Finish, 2 Cancel)
//   uncheck             clears every check box of the page shown (the finish page's "Open
//                       Screen Saver Settings")
// Exit code 0 when done, 1 when there is no such window or the step failed, 2 on bad use.
#include <windows.h>
// windows.h first: the other Windows headers need its types.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/win32/wide_string.h"

namespace {

using platform::win32::Narrow;

constexpr wchar_t kCaptionStart[] = L"Qoravex Blobs";

BOOL CALLBACK FindSetup(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    wchar_t caption[128] = {};
    GetClassNameW(window, name, 16);
    GetWindowTextW(window, caption, 128);
    if (std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) &&
        std::wcsncmp(caption, kCaptionStart, std::wcslen(kCaptionStart)) == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND SetupWindow() {
    HWND found = nullptr;
    EnumWindows(FindSetup, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool Write(const wchar_t* path, const std::string& text) {
    FILE* f = _wfopen(path, L"wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

struct Search {
    const wchar_t* className;
    HWND found = nullptr;
};

BOOL CALLBACK FindVisibleChild(HWND window, LPARAM search) {
    auto& s = *reinterpret_cast<Search*>(search);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (_wcsicmp(name, s.className) == 0 && IsWindowVisible(window)) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

// The text of a tree item of another process: the item record and its text buffer live in
// memory taken in that process, where the tree view reads and writes them.
std::wstring ItemText(HWND tree, HTREEITEM item) {
    DWORD processId = 0;
    GetWindowThreadProcessId(tree, &processId);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return {};
    }
    constexpr size_t kChars = 256;
    auto* remote = static_cast<unsigned char*>(VirtualAllocEx(
        process, nullptr, sizeof(TVITEMW) + kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    std::wstring text;
    if (remote != nullptr) {
        TVITEMW record{};
        record.mask = TVIF_TEXT | TVIF_HANDLE;
        record.hItem = item;
        record.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
        record.cchTextMax = kChars;
        wchar_t buffer[kChars] = {};
        if (WriteProcessMemory(process, remote, &record, sizeof(record), nullptr) &&
            SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) &&
            ReadProcessMemory(process, remote + sizeof(TVITEMW), buffer, sizeof(buffer), nullptr)) {
            buffer[kChars - 1] = L'\0';
            text = buffer;
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

// The components page's items. Its tree shows the check boxes as state images: 1 is an empty
// box; 2 a ticked one; from 3 on the greyed and read-only forms (a required section is
// ticked and read-only).
int Components(HWND setup, const wchar_t* file) {
    Search search{L"SysTreeView32"};
    EnumChildWindows(setup, FindVisibleChild, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return 1;
    }
    std::string out;
    for (auto item =
             reinterpret_cast<HTREEITEM>(SendMessageW(search.found, TVM_GETNEXTITEM, TVGN_ROOT, 0));
         item != nullptr;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(search.found, TVM_GETNEXTITEM, TVGN_NEXT,
                                                         reinterpret_cast<LPARAM>(item)))) {
        const auto state = static_cast<UINT>(SendMessageW(
            search.found, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
        const UINT image = (state & TVIS_STATEIMAGEMASK) >> 12;
        out += Narrow(ItemText(search.found, item)) + "\t" +
               (image == 1 ? "unchecked" : "checked") + "\n";
    }
    return Write(file, out) ? 0 : 1;
}

BOOL CALLBACK DumpWindow(HWND window, LPARAM out) {
    wchar_t name[64] = {};
    wchar_t text[256] = {};
    GetClassNameW(window, name, 64);
    GetWindowTextW(window, text, 256);
    *reinterpret_cast<std::string*>(out) +=
        Narrow(name) + "\t" + std::to_string(GetDlgCtrlID(window)) + "\t" +
        (IsWindowVisible(window) ? "visible" : "hidden") + "\t" + Narrow(text) + "\n";
    return TRUE;
}

BOOL CALLBACK UncheckBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    const LONG style = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
    if (_wcsicmp(name, L"Button") == 0 && IsWindowVisible(window) &&
        (style == BS_AUTOCHECKBOX || style == BS_CHECKBOX)) {
        SendMessageW(window, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::wstring command = argv[1];
    HWND setup = SetupWindow();
    if (setup == nullptr) {
        return 1;
    }
    if (command == L"components" && argc == 3) {
        return Components(setup, argv[2]);
    }
    if (command == L"dump" && argc == 3) {
        std::string out;
        EnumChildWindows(setup, DumpWindow, reinterpret_cast<LPARAM>(&out));
        return Write(argv[2], out) ? 0 : 1;
    }
    if (command == L"click" && argc == 3) {
        HWND button = GetDlgItem(setup, static_cast<int>(std::wcstol(argv[2], nullptr, 10)));
        if (button == nullptr || !IsWindowEnabled(button)) {
            return 1;
        }
        PostMessageW(button, BM_CLICK, 0, 0);
        return 0;
    }
    if (command == L"uncheck" && argc == 2) {
        EnumChildWindows(setup, UncheckBox, 0);
        return 0;
    }
    return 2;
}
