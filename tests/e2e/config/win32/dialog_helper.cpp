// What the configuration dialog's end-to-end tests do from inside the Wine prefix, where the
// dialog's window handles are known: `dialog_helper.exe COMMAND ...` acts on the open
// configuration dialog (the top-level dialog with a picture list, 1001) and prints to FILE:
//   rect FILE ID        the screen rectangle of control ID: "left top right bottom"
//   owner FILE          the dialog's owner window (decimal, 0 for none) and whether the owner
//                       takes input ("enabled" or "disabled")
//   message FILE        the text of the message box that the dialog shows
//   item FILE INDEX     the screen rectangle of the picture list's item INDEX
//   dialog FILE         the dialog's screen rectangle
//   dpi FILE DPI L T R B  tells the dialog, as Windows does when it moves to a monitor of
//                       another DPI, its new DPI and the rectangle suggested for it (screen
//                       coordinates); prints the dialog's screen rectangle after
// Exit code 0 when done, 1 when there is no such dialog or the step failed, 2 on bad use.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kPictureList = 1001;

BOOL CALLBACK CountDialogs(HWND window, LPARAM count) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) &&
        GetDlgItem(window, kPictureList) != nullptr) {
        ++*reinterpret_cast<int*>(count);
    }
    return TRUE;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) &&
        GetDlgItem(window, kPictureList) != nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

struct MessageSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindMessageBox(HWND window, LPARAM search) {
    auto& s = *reinterpret_cast<MessageSearch*>(search);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) &&
        GetWindow(window, GW_OWNER) == s.owner && GetDlgItem(window, kPictureList) == nullptr) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND control, LPARAM text) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    if (_wcsicmp(name, L"Static") == 0) {
        wchar_t buffer[2048] = {};
        GetWindowTextW(control, buffer, 2048);
        *reinterpret_cast<std::wstring*>(text) += buffer;
    }
    return TRUE;
}

std::string Utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
}

std::string ScreenRect(const RECT& rect) {
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
           std::to_string(rect.right) + " " + std::to_string(rect.bottom);
}

// WM_DPICHANGED to a window of another process: its rectangle lives in memory taken in that
// process, where the window reads it.
bool SendDpiChanged(HWND window, WORD dpi, const RECT& suggested) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return false;
    }
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    bool sent = false;
    if (remote != nullptr) {
        DWORD_PTR result = 0;
        sent =
            WriteProcessMemory(process, remote, &suggested, sizeof(suggested), nullptr) &&
            SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 30000, &result) != 0;
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return sent;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3) {
        return 2;
    }
    const std::wstring command = argv[1];
    HWND dialog = nullptr;
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) {
        return 1;
    }
    std::string answer;
    if (command == L"rect" && argc == 4) {
        RECT rect{};
        HWND control = GetDlgItem(dialog, std::wcstol(argv[3], nullptr, 10));
        if (control == nullptr || !GetWindowRect(control, &rect)) {
            return 1;
        }
        answer = ScreenRect(rect);
    } else if (command == L"count") {
        // The visible configuration dialogs, and whether one of them is the active window.
        int count = 0;
        EnumWindows(CountDialogs, reinterpret_cast<LPARAM>(&count));
        answer = std::to_string(count);
        answer += GetForegroundWindow() == dialog ? " active" : " inactive";
    } else if (command == L"owner") {
        HWND owner = GetWindow(dialog, GW_OWNER);
        answer = std::to_string(reinterpret_cast<uintptr_t>(owner));
        if (owner != nullptr) {
            answer += IsWindowEnabled(owner) ? " enabled" : " disabled";
        }
    } else if (command == L"message") {
        MessageSearch search{dialog, nullptr};
        EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            return 1;
        }
        std::wstring text;
        EnumChildWindows(search.found, CollectStaticText, reinterpret_cast<LPARAM>(&text));
        answer = Utf8(text);
    } else if (command == L"item" && argc == 4) {
        HWND list = GetDlgItem(dialog, kPictureList);
        RECT rect{};
        if (SendMessageW(list, LB_GETITEMRECT, std::wcstol(argv[3], nullptr, 10),
                         reinterpret_cast<LPARAM>(&rect)) == LB_ERR) {
            return 1;
        }
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        answer = ScreenRect(rect);
    } else if (command == L"dialog") {
        RECT rect{};
        GetWindowRect(dialog, &rect);
        answer = ScreenRect(rect);
    } else if (command == L"dpi" && argc == 8) {
        RECT suggested{std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10),
                       std::wcstol(argv[6], nullptr, 10), std::wcstol(argv[7], nullptr, 10)};
        const auto dpi = static_cast<WORD>(std::wcstol(argv[3], nullptr, 10));
        if (!SendDpiChanged(dialog, dpi, suggested)) {
            return 1;
        }
        RECT rect{};
        GetWindowRect(dialog, &rect);
        answer = ScreenRect(rect);
    } else {
        return 2;
    }
    FILE* out = _wfopen(argv[2], L"wb");
    if (out == nullptr) {
        return 1;
    }
    std::fputs(answer.c_str(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
