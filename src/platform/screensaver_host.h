#pragma once

#include <string>
#include <vector>

#include "platform/saver_command_line.h"

namespace platform {

// Messages the host sends to the screen-saver procedure of its window.
enum class SaverMessage : unsigned {
    Create,           // the window exists; set-up happens here, before anything of it shows
                      // (the Windows host shows the full-screen window black beforehand, so
                      // that input during the set-up reaches it)
    Destroy,          // the window goes away; the loop has already been told to end
    EraseBackground,  // the window needs its background; non-zero result: nothing is painted
    Paint,            // the window was exposed
    KeyDown,          // a key was pressed
    ButtonDown,       // a pointer button was pressed
    MouseMove,        // the pointer moved; wParam, lParam: its position on the screen
    FocusLost,        // the keyboard or pointer grab ended
};

using ScreenSaverProcFunction = long (*)(NativeWindow window, SaverMessage message,
                                         unsigned long wParam, long lParam);
using RegisterDialogClassesFunction = bool (*)(const char* instance);

// What the program supplies to the host.
struct ScreenSaverEntry {
    ScreenSaverProcFunction screenSaverProc = nullptr;
    RegisterDialogClassesFunction registerDialogClasses = nullptr;
};

// Exit codes of RunScreenSaver.
constexpr int kExitOk = 0;
constexpr int kExitBadCommand = 255;  // unknown mode, password change, or no such window
constexpr int kExitNoDisplay = 1;     // the X display cannot be opened
constexpr int kExitDisplayLost = 1;   // the connection to the X display broke

// Runs the mode the command line (arguments after the program name) asks for and returns the
// process exit code. --help and --version print to standard output and return 0; an invalid
// command line prints one line saying why and the usage to standard error and returns 255.
// Window modes run the message loop on the calling thread until the window is closed or
// destroyed or SIGTERM, SIGINT or SIGHUP arrives; the procedure gets Destroy before this
// returns, unless PostQuitMessage ended the loop first. After a signal, once the window is
// torn down and the display closed, the process ends by that signal (its default action)
// instead of returning.
int RunScreenSaver(const std::vector<std::string>& args, const ScreenSaverEntry& entry);

// The settings the command line overrides for this run (empty before RunScreenSaver).
const SaverOverrides& CommandLineOverrides();

// What the host does with a message the procedure does not handle: in full-screen mode a key,
// a button, a pointer move of more than 4 pixels (horizontal plus vertical distance from where
// the pointer was when the window appeared) or a lost grab closes the window; an erased
// background is filled black.
long DefScreenSaverProc(NativeWindow window, SaverMessage message, unsigned long wParam,
                        long lParam);

// Configuration mode: the window given after "c:" (the dialog stays above it), 0 when none.
NativeWindow ConfigurationOwnerWindow();

// Ends the message loop at its next pass, without destroying the window (so without Destroy).
void PostQuitMessage();

}  // namespace platform
