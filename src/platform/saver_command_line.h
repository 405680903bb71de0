#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_window.h"

namespace platform {

// What the screen-saver command line asks for.
enum class SaverMode {
    FullScreen,     // "s": an override-redirect window over the whole screen
    Preview,        // "p N", "l N": a child window filling window N
    DirectWindow,   // "--root", "--window-id N": draw straight into an existing window
    Configuration,  // "c", "c:N", "--configure", no argument
    Help,           // "--help": print the usage, exit 0
    Version,        // "--version": print the version, exit 0
    Invalid,        // "a N", an unknown option, a bad value: exit code 255
};

// The defaults of the speed and size sliders on the saver's page in XScreenSaver's settings
// tool (res/qoravex-blobs.xml). The tool leaves an option out while its slider stands there.
inline constexpr int kPageDefaultSpeed = 60;
inline constexpr int kPageDefaultSize = 90;

// Settings that XScreenSaver's options override for one run. Empty fields keep the value of
// the settings file; nothing here is ever written back to it.
struct SaverOverrides {
    std::optional<int> speed;   // BlobsSpeed, 1..100
    std::optional<int> size;    // BlobsSize, 1..100
    std::optional<int> scheme;  // SelectCubeMap, 0..3
    std::optional<int> images;  // ShowImages, 0 or 1
    bool showFps = false;       // frames per second drawn in a corner
    // "--page-defaults": the command comes from XScreenSaver's page, which leaves out a
    // slider's option at the slider's default; so a missing --speed or --size means that
    // default, not the settings file's value. Without it, every missing option keeps the
    // file's value.
    bool pageDefaults = false;

    bool Any() const { return speed || size || scheme || images || showFps || pageDefaults; }

    // The value each setting takes: the option's, else (speed and size under
    // --page-defaults) the page's default, else `stored`, the settings file's.
    int Speed(int stored) const {
        return speed.value_or(pageDefaults ? kPageDefaultSpeed : stored);
    }
    int Size(int stored) const { return size.value_or(pageDefaults ? kPageDefaultSize : stored); }
    int Scheme(int stored) const { return scheme.value_or(stored); }
    int Images(int stored) const { return images.value_or(stored); }
};

// Which display system shows the full-screen saver on Linux.
enum class DisplayHost {
    Automatic,  // Wayland when $WAYLAND_DISPLAY is set and the compositor has layer-shell, else X11
    Wayland,    // "--wayland"
    X11,        // "--x11"
};

struct SaverCommand {
    SaverMode mode = SaverMode::Invalid;
    // FullScreen: the display system asked for ("--wayland", "--x11"); Automatic otherwise.
    DisplayHost host = DisplayHost::Automatic;
    // Preview: the parent window. DirectWindow: the window drawn into, 0 for the root window.
    // Configuration: the window after "c:", 0 when none (it is not used).
    NativeWindow window = 0;
    SaverOverrides overrides;
    // Invalid: one line saying what is wrong; empty for the password change ("a N").
    std::string error;
};

// How a window is written on the command line.
enum class WindowIdForm {
    Decimal,       // the Windows convention: a decimal handle number
    DecimalOrHex,  // X window ids: decimal, or hex after 0x
};

// The screen-saver letters alone, as the Windows convention reads them: the arguments joined
// into one line, "s", "p N", "l N", "c", "c:N", "a N", or nothing (configuration); leading
// blanks, '/' and '-' skipped, either case, "/p 123" and "/p" "123" alike. Anything else,
// including a window that is 0 or not in `form`, is invalid (with `error` set).
SaverCommand ParseScreenSaverLetters(const std::vector<std::string>& args, WindowIdForm form);

// Reads the arguments after the program name.
//
// The screen-saver letters: "s", "p N", "l N", "c", "c:N", "a N", or no argument; led by '/'
// or '-', either case, "/p 123" and "/p" "123" alike; a window is an X window id in decimal
// or, with 0x, in hex. Anything else made of them is invalid.
//
// Beside them, XScreenSaver's options, each spelt "-name" or "--name" (a value may also
// follow "="): "--root" (the window comes from `xscreensaverWindow`, the XSCREENSAVER_WINDOW
// variable, when it names one, else the root window), "--window-id N" (also after --root,
// as XScreenSaver's preview passes it), "--configure" (the letter c), the one-run overrides
// "--speed N", "--size N", "--scheme solar|earth|rgb|caramel|0..3", "--images",
// "--no-images", "--fps", "--page-defaults", the display system of the full screen
// "--wayland" or "--x11" (one of them, with /s only), and "--help", "--version". The first "--help"
// or
// "--version" wins over what follows it. Overrides need a saver window (s, p, l, --root,
// --window-id). An unknown "--name", a bad value or two modes make the command invalid, with
// `error` set.
SaverCommand ParseSaverCommandLine(const std::vector<std::string>& args,
                                   const char* xscreensaverWindow);

// The name "--scheme" takes for scheme 0..3 ("solar", "earth", "rgb", "caramel"); empty for
// any other value.
std::string_view SchemeOptionName(int scheme);

// The usage text for --help and for invalid command lines; `program` is the name the program
// was started as.
std::string SaverUsage(const std::string& program);

// A window id: decimal digits, or 0x/0X and hex digits, nothing else, within 32 bits and not
// 0. Returns 0 when the text is not one.
NativeWindow ParseWindowId(const std::string& text);

}  // namespace platform
