/*
 * Runs a modal, full-screen preview whose picture is drawn by start and stop callbacks rather than
 * by the dialog itself. RunPreviewDialog puts a small state record on its stack and hands its
 * address to the dialog procedure, which keeps it in the window's DWLP_USER slot. Initialisation
 * starts the rendering; a command, a plain click or the window's destruction stops it. The
 * record's running flag is shared by those ways out, so that the stop callback runs at most once.
 */
#include "config/win32/preview_dialog.h"

#include <windows.h>

#include "config/win32/dialog_ids.h"

namespace config::win32 {
namespace {

struct PreviewState {
    const PreviewSettings* settings;
    const PreviewRendering* rendering;
    bool running = false;
};

void EndPreview(HWND window, PreviewState& state, INT_PTR result) {
    if (state.running) {
        // Cleared before the callback and before EndDialog, so the WM_DESTROY that follows finds
        // it false and doesn't stop the rendering again.
        state.running = false;
        if (state.rendering->stop) {
            state.rendering->stop();
        }
    }
    EndDialog(window, result);
}

INT_PTR CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored first, because SetWindowPos and the focus calls below send messages back into
        // this procedure, which need the state.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto& state = *reinterpret_cast<PreviewState*>(lParam);
        // Every monitor: the virtual screen.
        SetWindowPos(window, HWND_TOPMOST, GetSystemMetrics(SM_XVIRTUALSCREEN),
                     GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     GetSystemMetrics(SM_CYVIRTUALSCREEN), SWP_SHOWWINDOW);
        SetForegroundWindow(window);
        SetFocus(window);
        if (state.rendering->start) {
            state.rendering->start(reinterpret_cast<platform::NativeWindow>(window),
                                   *state.settings);
        }
        state.running = true;
        return FALSE;  // the focus is set
    }
    auto* state = reinterpret_cast<PreviewState*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while the slot is still zero.
    if (state == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_ERASEBKGND:
            // Nothing is painted between the rendered frames.
            SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndPreview(window, *state, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (ButtonEndsPreview(message, wParam)) {
                EndPreview(window, *state, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // Ended some other way (the owner went away): the rendering stops all the same.
            if (state->running) {
                state->running = false;
                if (state->rendering->stop) {
                    state->rendering->stop();
                }
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

bool ButtonEndsPreview(unsigned message, unsigned long long keys) {
    // The low word holds the MK_ flags. A left click with Shift held gives 1 | 4 = 5, which
    // differs from MK_LBUTTON (1), so the preview goes on.
    const unsigned long long low = keys & 0xFFFF;
    return (message == WM_LBUTTONDOWN && low == MK_LBUTTON) ||
           (message == WM_RBUTTONDOWN && low == MK_RBUTTON);
}

void RunPreviewDialog(platform::NativeWindow owner, const PreviewSettings& settings,
                      const PreviewRendering& rendering) {
    // A local is enough: DialogBoxParamW returns only once the dialog has ended, so the record and
    // both references outlive their use.
    PreviewState state{&settings, &rendering};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PREVIEW_DIALOG),
                    reinterpret_cast<HWND>(owner), PreviewProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace config::win32
