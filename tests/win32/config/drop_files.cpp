// `drop_files.exe WINDOW PATH...` posts WINDOW (a decimal handle) a shell drop of the PATHs at
// the window's top left, as Explorer drops files; exit code 0 when posted.
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3) {
        return 2;
    }
    HWND window =
        reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
    // DROPFILES, then each path with its NUL, then one more NUL.
    std::wstring names;
    for (int i = 2; i < argc; ++i) {
        names += argv[i];
        names.push_back(L'\0');
    }
    names.push_back(L'\0');
    const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    if (memory == nullptr) {
        return 1;
    }
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = {10, 10};
    drop->fNC = FALSE;
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
        GlobalFree(memory);
        return 1;
    }
    return 0;
}
