#include "config/win32/dialog_dpi.h"

namespace config::win32 {

namespace {

// Functions of newer Windows versions (10, 1607 and 1703), looked up so that the program
// still starts where they are missing (older Windows, Wine).
template <typename Function>
Function User32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
               : nullptr;
}

// DDC_DISABLE_ALL of SetDialogDpiChangeBehavior.
constexpr int kDialogScalingOff = 1;

int Scale(LONG value, unsigned to, unsigned from) {
    return MulDiv(static_cast<int>(value), static_cast<int>(to), static_cast<int>(from));
}

BOOL CALLBACK CollectControl(HWND control, LPARAM controls) {
    auto& list = *reinterpret_cast<std::vector<HWND>*>(controls);
    list.push_back(control);
    return TRUE;
}

}  // namespace

unsigned WindowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(window)) {
            return dpi;
        }
    }
    unsigned dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = static_cast<unsigned>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

DpiLayout::~DpiLayout() {
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

void DpiLayout::Record(HWND dialog) {
    using SetBehaviourFunction = BOOL(WINAPI*)(HWND, int, int);
    static const auto setBehaviour =
        User32Function<SetBehaviourFunction>("SetDialogDpiChangeBehavior");
    if (setBehaviour != nullptr) {
        setBehaviour(dialog, kDialogScalingOff, kDialogScalingOff);
    }
    dialog_ = dialog;
    recordedDpi_ = WindowDpi(dialog);
    templateFont_ = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    haveFont_ = templateFont_ != nullptr &&
                GetObjectW(templateFont_, sizeof(recordedFont_), &recordedFont_) != 0;
    std::vector<HWND> windows;
    EnumChildWindows(dialog, CollectControl, reinterpret_cast<LPARAM>(&windows));
    controls_.clear();
    for (HWND window : windows) {
        if (GetParent(window) != dialog) {
            continue;  // a control's own parts (the combo box's edit field) follow it
        }
        Control control{window, {}};
        GetWindowRect(window, &control.rect);
        // A combo box's height is that of its dropped-down list with it.
        RECT dropped{};
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (_wcsicmp(name, L"ComboBox") == 0 &&
            SendMessageW(window, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)) &&
            dropped.bottom > control.rect.bottom) {
            control.rect.bottom = dropped.bottom;
        }
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&control.rect), 2);
        controls_.push_back(control);
    }
}

void DpiLayout::Apply(unsigned dpi, const RECT& suggested) {
    if (dialog_ == nullptr || dpi == 0) {
        return;
    }
    // The controls' font at the new DPI: the template's at the recorded DPI, else the
    // template's scaled. (The dialog itself keeps the template's: the dialog manager owns and
    // deletes the font it is given.)
    HFONT shown = templateFont_;
    HFONT made = nullptr;
    if (dpi != recordedDpi_ && haveFont_) {
        LOGFONTW scaled = recordedFont_;
        scaled.lfHeight = Scale(recordedFont_.lfHeight, dpi, recordedDpi_);
        scaled.lfWidth = Scale(recordedFont_.lfWidth, dpi, recordedDpi_);
        made = CreateFontIndirectW(&scaled);
        if (made != nullptr) {
            shown = made;
        }
    }
    SetWindowPos(dialog_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    for (const Control& control : controls_) {
        if (shown != nullptr) {
            SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(shown), FALSE);
        }
        const int left = Scale(control.rect.left, dpi, recordedDpi_);
        const int top = Scale(control.rect.top, dpi, recordedDpi_);
        const int right = Scale(control.rect.right, dpi, recordedDpi_);
        const int bottom = Scale(control.rect.bottom, dpi, recordedDpi_);
        SetWindowPos(control.window, nullptr, left, top, right - left, bottom - top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);  // no control holds it any more
    }
    font_ = made;
    InvalidateRect(dialog_, nullptr, TRUE);
}

}  // namespace config::win32
