// The screen-saver host on Win32: what the Windows screen-saver library does for a saver
// (mingw's libscrnsave is empty). It reads the command line, makes the full-screen or preview
// window, hands its messages to the program's ScreenSaverProc, hides the cursor, closes the
// full-screen window on input and runs the message loop.

#include "platform/screensaver_host.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/window_damage.h"

namespace platform {

namespace {

// The class name Windows' own screen-saver library gives its windows; tools look for it.
constexpr wchar_t kSaverClass[] = L"WindowsScreenSaverClass";
// Held by the process that shows the full-screen window, so that two starts at the same moment
// cannot both show one.
constexpr wchar_t kFullScreenMutex[] = L"Local\\QoravexBlobsFullScreenSaver";
// The host's own timer of a preview: it watches the parent window.
constexpr UINT_PTR kParentWatchTimer = 0x51B0;
constexpr UINT kParentWatchMs = 250;
constexpr long kMoveThreshold = 4;
// Exit code of an invalid command line, a password change or a preview window that is none.
constexpr int kExitInvalid = -1;

struct Host {
    ScreenSaverEntry entry;
    bool fullScreen = false;
    HWND window = nullptr;
    HWND parent = nullptr;   // preview: the window given on the command line
    bool activated = false;  // the full-screen window has been active once
    bool closing = false;
    bool screenGiven = false;  // the full-screen window shows nothing and the claim is gone
    bool created = false;      // the procedure has had Create
    bool destroyed = false;    // the procedure has had Destroy
    HANDLE claim = nullptr;    // full screen: the named mutex that says a saver runs
    POINT start{};             // pointer position when the full-screen window was made
    NativeWindow configurationOwner = 0;
    SaverOverrides overrides;  // none on Windows: the command line has no options
};
Host g_host;

long Send(HWND window, SaverMessage message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return g_host.entry.screenSaverProc(reinterpret_cast<NativeWindow>(window), message,
                                        static_cast<unsigned long>(wParam),
                                        static_cast<long>(lParam));
}

// The procedure's teardown, once: the loop is told to end first, as the library does.
void DeliverDestroy(HWND window) {
    ::PostQuitMessage(0);
    if (g_host.destroyed || !g_host.created) {
        return;
    }
    g_host.destroyed = true;
    Send(window, SaverMessage::Destroy);
}

// The user's screen comes back the moment the full-screen saver is told to end, as on
// Windows, where destroying the window hides it at once: the window is given an empty
// region, which shows nothing of it, and the claim on the screen is given up, so that a saver
// started now runs.
void GiveScreenBack(HWND window) {
    if (!g_host.fullScreen || g_host.screenGiven) {
        return;
    }
    g_host.screenGiven = true;
    if (HRGN nothing = CreateRectRgn(0, 0, 0, 0)) {
        if (!SetWindowRgn(window, nothing, TRUE)) {
            DeleteObject(nothing);  // the window owns the region only when it took it
        }
    }
    if (g_host.claim != nullptr) {
        CloseHandle(g_host.claim);
        g_host.claim = nullptr;
    }
}

void Close(HWND window) {
    if (g_host.closing) {
        return;
    }
    g_host.closing = true;
    GiveScreenBack(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
}

// The window before the procedure has had Create (the full-screen window is shown black
// first): the host alone answers, the background is black.
LRESULT BeforeCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            g_host.window = window;
            return 0;
        case WM_ERASEBKGND:
            return DefScreenSaverProc(reinterpret_cast<NativeWindow>(window),
                                      SaverMessage::EraseBackground, 0, 0);
        case WM_PAINT:
            ValidateRect(window, nullptr);
            return 0;
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return TRUE;
        case WM_ACTIVATE:
            g_host.activated = g_host.activated || LOWORD(wParam) != WA_INACTIVE;
            return 0;
        case WM_SETTEXT:
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_host.created && message != WM_DESTROY) {
        return BeforeCreate(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_CLOSE:
            if (g_host.fullScreen) {
                // The teardown runs now and the process ends after the loop, as the library
                // ends it directly: the window is not destroyed first. (Wine's X11 driver,
                // with no window manager to answer it, takes 2 s to hide a destroyed
                // full-screen window; Windows hides it at once, and the empty region has
                // already given the screen back.)
                GiveScreenBack(window);  // a close from elsewhere (Alt+F4, another program)
                DeliverDestroy(window);
                return 0;
            }
            break;
        case WM_DESTROY:
            if (g_host.parent) {
                KillTimer(window, kParentWatchTimer);
            }
            DeliverDestroy(window);
            g_host.window = nullptr;
            return 0;
        case WM_ERASEBKGND:
            return Send(window, SaverMessage::EraseBackground, wParam);
        case WM_PAINT:
            win32::NoteWindowPainted();  // the error screen draws again from the render thread
            return Send(window, SaverMessage::Paint);
        case WM_SETTEXT:
            return 0;  // the title never changes
        case WM_SETCURSOR:
            if (g_host.fullScreen) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return Send(window, SaverMessage::KeyDown, wParam);
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            return Send(window, SaverMessage::ButtonDown);
        case WM_MOUSEMOVE: {
            POINT p;
            GetCursorPos(&p);
            return Send(window, SaverMessage::MouseMove, static_cast<WPARAM>(p.x),
                        static_cast<LPARAM>(p.y));
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                g_host.activated = true;
                break;
            }
            return Send(window, SaverMessage::FocusLost);
        case WM_ACTIVATEAPP:
            if (!wParam) {
                return Send(window, SaverMessage::FocusLost);
            }
            break;
        case WM_POWERBROADCAST:
            if (g_host.fullScreen && wParam == PBT_APMSUSPEND) {
                Close(window);
            }
            break;
        case WM_SYSCOMMAND:
            // No other screen saver starts over this one.
            if (g_host.fullScreen && (wParam & 0xFFF0) == SC_SCREENSAVE) {
                return 0;
            }
            break;
        case WM_TIMER:
            if (wParam == kParentWatchTimer) {
                // The parent can live in another process: its end does not always reach its
                // children here, so the preview watches it.
                if (!IsWindow(g_host.parent)) {
                    DestroyWindow(window);
                }
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The procedure's set-up, after the window exists. False when it refuses the window.
bool Create(HWND window) {
    g_host.created = true;
    return Send(window, SaverMessage::Create) != -1;
}

bool RegisterSaverClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // A device context of its own: the OpenGL context is made on it and kept for the run.
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(2001));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kSaverClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return kExitOk;
}

// The full-screen window of another process, brought to the front. False when none is found.
bool RaiseRunningSaver() {
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Top-level windows only: a preview's window is a child and never found here.
        if (HWND other = FindWindowW(kSaverClass, nullptr)) {
            SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            SetForegroundWindow(other);
            return true;
        }
        Sleep(50);  // the other one holds the claim but is still making its window
    }
    return false;
}

int RunFullScreen(HINSTANCE instance) {
    // The claim lives until the saver is told to end (Close), or the process ends.
    HANDLE claim = CreateMutexW(nullptr, TRUE, kFullScreenMutex);
    g_host.claim = claim;
    if (claim != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        RaiseRunningSaver();
        return kExitOk;
    }
    g_host.fullScreen = true;
    GetCursorPos(&g_host.start);
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, kSaverClass, L"Blobs.scr", WS_POPUP, x, y, width,
                                  height, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return kExitInvalid;  // nothing could be shown: not a success
    }
    // The screen goes black and the window takes the keyboard before the set-up, which takes
    // a noticeable time on a busy machine: a key, button or move during it reaches the window
    // and ends the saver as soon as the loop runs (a window shown only after the set-up missed
    // it). Nothing of the set-up shows: the first frames are blanked in any case. Windows
    // does not put a "not responding" ghost over the window while the set-up runs.
    DisableProcessWindowsGhosting();
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    if (HDC dc = GetDC(window)) {
        RECT area{};
        GetClientRect(window, &area);
        FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(window, dc);
    }
    // Hidden at once, not only from the first pointer message over the window.
    SetCursor(nullptr);
    if (!Create(window)) {
        DestroyWindow(window);
        return kExitInvalid;
    }
    UpdateWindow(window);
    return RunMessageLoop();
}

int RunPreview(HINSTANCE instance, HWND parent) {
    if (parent == nullptr || !IsWindow(parent)) {
        return kExitInvalid;
    }
    g_host.parent = parent;
    RECT area{};
    GetClientRect(parent, &area);
    HWND window = CreateWindowExW(0, kSaverClass, L"Preview", WS_CHILD, 0, 0, area.right,
                                  area.bottom, parent, nullptr, instance, nullptr);
    if (window == nullptr) {
        return kExitInvalid;
    }
    if (!Create(window)) {
        DestroyWindow(window);
        return kExitInvalid;
    }
    SetTimer(window, kParentWatchTimer, kParentWatchMs, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return RunMessageLoop();
}

}  // namespace

int RunScreenSaver(const std::vector<std::string>& args, const ScreenSaverEntry& entry) {
    g_host.entry = entry;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const SaverCommand command = ParseScreenSaverLetters(args, WindowIdForm::Decimal);
    switch (command.mode) {
        case SaverMode::FullScreen:
        case SaverMode::Preview:
            if (!RegisterSaverClass(instance)) {
                return kExitInvalid;
            }
            return command.mode == SaverMode::FullScreen
                       ? RunFullScreen(instance)
                       : RunPreview(instance,
                                    reinterpret_cast<HWND>(static_cast<uintptr_t>(command.window)));
        case SaverMode::Configuration:
            g_host.configurationOwner = command.window;
            if (entry.registerDialogClasses) {
                entry.registerDialogClasses(reinterpret_cast<const char*>(instance));
            }
            // The library would now try its own dialog template, which the program does not
            // have: nothing more happens.
            return kExitOk;
        default:
            return kExitInvalid;
    }
}

const SaverOverrides& CommandLineOverrides() {
    return g_host.overrides;
}

long DefScreenSaverProc(NativeWindow window, SaverMessage message, unsigned long wParam,
                        long lParam) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    switch (message) {
        case SaverMessage::EraseBackground: {
            // The window's own device context: wParam carries the HDC only in 32 bits here.
            RECT area;
            GetClientRect(hwnd, &area);
            if (HDC dc = GetDC(hwnd)) {
                FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                ReleaseDC(hwnd, dc);
            }
            return 1;
        }
        case SaverMessage::Paint:
            ValidateRect(hwnd, nullptr);
            return 0;
        default:
            break;
    }
    if (!g_host.fullScreen) {
        return 0;  // input does not close a preview
    }
    bool close = false;
    switch (message) {
        case SaverMessage::KeyDown:
        case SaverMessage::ButtonDown:
            close = true;
            break;
        case SaverMessage::MouseMove: {
            // wParam, lParam: the pointer on the screen. More than 4 pixels, horizontal plus
            // vertical distance, from where it was when the window was made.
            const long dx = static_cast<long>(wParam) - g_host.start.x;
            const long dy = lParam - g_host.start.y;
            close = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) > kMoveThreshold;
            break;
        }
        case SaverMessage::FocusLost:
            // Only a window that was active can lose activation; one that never got it (no
            // window manager gave it) keeps running.
            close = g_host.activated;
            break;
        default:
            break;
    }
    if (close) {
        Close(hwnd);
    }
    return 0;
}

NativeWindow ConfigurationOwnerWindow() {
    return g_host.configurationOwner;
}

void PostQuitMessage() {
    ::PostQuitMessage(0);
}

}  // namespace platform
