#pragma once

// The configuration dialog follows a move to a monitor of another DPI as per-monitor-aware
// programs do (WM_DPICHANGED): the layout it had when it opened (every control's place and
// size, the dialog's font) is scaled to the new DPI from that first layout, so that moves back
// and forth do not drift, and the window takes the rectangle Windows suggests.

#include <windows.h>

#include <vector>

namespace config::win32 {

// The DPI `window` is shown at: the window's own where Windows says it (per-monitor DPI),
// the system's elsewhere.
unsigned WindowDpi(HWND window);

class DpiLayout {
  public:
    DpiLayout() = default;
    ~DpiLayout();
    DpiLayout(const DpiLayout&) = delete;
    DpiLayout& operator=(const DpiLayout&) = delete;

    // Records the layout of `dialog`'s controls as they are now, at the dialog's DPI, and
    // turns off the dialog manager's own scaling where Windows has it (it would scale the
    // template's layout, not this one, and a second time).
    void Record(HWND dialog);

    // Scales the recorded layout to `dpi` and moves the dialog to `suggested` (screen
    // coordinates), as WM_DPICHANGED asks.
    void Apply(unsigned dpi, const RECT& suggested);

  private:
    struct Control {
        HWND window;
        RECT rect;  // in the dialog's client coordinates at the recorded DPI
    };

    HWND dialog_ = nullptr;
    unsigned recordedDpi_ = 96;
    HFONT templateFont_ = nullptr;  // the dialog manager's, for the dialog's life
    LOGFONTW recordedFont_{};
    bool haveFont_ = false;
    HFONT font_ = nullptr;  // ours, made for a DPI other than the recorded one
    std::vector<Control> controls_;
};

}  // namespace config::win32
