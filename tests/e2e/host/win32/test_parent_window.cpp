// A top-level window for the preview tests: `test_parent_window.exe FILE` writes the window's
// handle (decimal) to FILE, then runs until FILE.quit exists, and destroys its window then.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Set before the window exists, because Proc reads it on each timer tick.
std::wstring quitFile;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (GetFileAttributesW(quitFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
                // Sends WM_DESTROY to this same procedure before it returns, which posts the quit
                // message that ends the loop in wWinMain.
                DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// Exit code 2 means a wrong argument count, 1 that no window could be made, 0 a normal end.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        return 2;
    }
    quitFile = std::wstring(argv[1]) + L".quit";
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = L"BlobsTestParent";
    RegisterClassW(&wc);
    // A popup without a frame, so its client area is the full 320 x 240.
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Blobs test parent", WS_POPUP | WS_VISIBLE,
                                  20, 20, 320, 240, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    // Looks for the quit file every 100 ms.
    SetTimer(window, 1, 100, nullptr);
    // Written under another name and then renamed, so a test waiting for the file does not read a
    // half-written handle.
    const std::wstring temp = std::wstring(argv[1]) + L".part";
    if (FILE* f = _wfopen(temp.c_str(), L"wb")) {
        std::fprintf(f, "%llu\n",
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
        std::fclose(f);
        MoveFileExW(temp.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING);
    }
    MSG msg;
    // Ends on WM_QUIT, which returns 0, and on an error, which returns -1.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    return 0;
}
