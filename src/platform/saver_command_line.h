#pragma once

#include <string>
#include <vector>

namespace platform {

// What the screen-saver command line asks for.
enum class SaverMode {
    FullScreen,     // "s": an override-redirect window over the whole screen
    Preview,        // "p N", "l N": a child window filling window N
    DirectWindow,   // "-root", "-window-id N": draw straight into an existing window
    Configuration,  // "c", "c:N", no argument
    Invalid,        // "a N" and everything else: exit code 255
};

struct SaverCommand {
    SaverMode mode = SaverMode::Invalid;
    // Preview: the parent window. DirectWindow: the window drawn into, 0 for the root window.
    // Configuration: the window after "c:", 0 when none (it is not used).
    unsigned long window = 0;
};

// Reads the arguments after the program name. The screen-saver letters may be led by '/' or
// '-' and come in either case; a window is an X window id in decimal or, with 0x, in hex.
// XScreenSaver's own options are also understood: "-root"/"--root" (the window comes from
// `xscreensaverWindow`, the XSCREENSAVER_WINDOW variable, when it names one, else the root
// window) and "-window-id N"/"--window-id N".
SaverCommand ParseSaverCommandLine(const std::vector<std::string>& args,
                                   const char* xscreensaverWindow);

// A window id: decimal digits, or 0x/0X and hex digits, nothing else, within 32 bits and not
// 0. Returns 0 when the text is not one.
unsigned long ParseWindowId(const std::string& text);

}  // namespace platform
