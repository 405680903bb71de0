/*
 * Turns the program's arguments into a SaverCommand and builds the usage text.
 * ParseSaverCommandLine walks the arguments once: those matching an entry of kOptions fill local
 * flags and overrides, the rest are collected as screen-saver letters. After the walk it settles
 * on a single mode, handing the collected letters to ParseScreenSaverLetters when neither a direct
 * window nor the dialog was asked for, and then checks that overrides and display choice suit that
 * mode. The option table feeds both the parser and SaverUsage. The functions keep no state between
 * calls, and errors come back as text in a command whose mode stays Invalid.
 */
#include "platform/saver_command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

namespace platform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

// XScreenSaver's options: every rule of the command line beside the screen-saver letters.
enum class Option {
    Root,
    WindowId,
    Configure,
    Speed,
    Size,
    Scheme,
    Images,
    NoImages,
    Fps,
    PageDefaults,
    Wayland,
    X11,
    Help,
    Version
};

// The views point at string literals, so a rule can be copied or referred to for the whole run.
// Whether `value` is empty decides the parsing too: an option with an empty one refuses "=...",
// the others demand a value.
struct OptionRule {
    std::string_view name;  // spelt "-name" or "--name"
    Option option;
    std::string_view value;  // what the value is called in the usage; empty: takes none
    std::string_view help;
};

// The order here is the order of the usage text. A new entry also needs a case in the switch of
// ParseSaverCommandLine, or it is accepted and does nothing.
constexpr OptionRule kOptions[] = {
    {"root", Option::Root, "", "draw into $XSCREENSAVER_WINDOW, else the root window"},
    {"window-id", Option::WindowId, "N", "draw into X window N (also after --root)"},
    {"configure", Option::Configure, "", "the configuration dialog, as /c"},
    {"speed", Option::Speed, "N", "blob speed for this run, 1..100"},
    {"size", Option::Size, "N", "blob size for this run, 1..100"},
    {"scheme", Option::Scheme, "NAME", "colours for this run: solar, earth, rgb, caramel (0..3)"},
    {"images", Option::Images, "", "show the chosen pictures behind the blobs for this run"},
    {"no-images", Option::NoImages, "", "hide the pictures for this run"},
    {"fps", Option::Fps, "", "draw the frames per second in a corner"},
    {"page-defaults", Option::PageDefaults, "",
     "XScreenSaver's page: no --speed/--size means 60/90"},
    {"wayland", Option::Wayland, "", "/s on the Wayland compositor (layer-shell), not X11"},
    {"x11", Option::X11, "", "/s on the X display, also under a Wayland compositor"},
    {"help", Option::Help, "", "print this text"},
    {"version", Option::Version, "", "print the version"},
};

// A name's index is the scheme number, so reordering changes what a given number means. The help
// text of "scheme" and the error message for a bad scheme spell the names and the range out again
// and must be changed together with this list.
constexpr std::string_view kSchemeNames[] = {"solar", "earth", "rgb", "caramel"};
// The message for a bad --speed or --size and the two help texts repeat these limits as literals.
constexpr int kPercentMin = 1;
constexpr int kPercentMax = 100;

// The match is exact and case-sensitive, and the caller has already removed the dashes and any
// "=value". The result points into kOptions, or is null for an unknown name.
const OptionRule* FindOption(std::string_view name) {
    if (name == "h") {
        name = "help";  // the short spelling every command-line user tries first
    }
    for (const OptionRule& rule : kOptions) {
        if (rule.name == name) {
            return &rule;
        }
    }
    return nullptr;
}

// A whole number in min..max written with decimal digits only.
std::optional<int> ParseNumber(const std::string& text, int min, int max) {
    // Four characters at most keep the value at 9999 or below, so the int cannot overflow. Leading
    // zeros count towards the length: "0050" reads as 50, "00050" is refused.
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// Tries the names without regard to case, then the plain number: "Earth" gives 1, "3" gives 3, and
// "4" or "blue" gives nothing.
std::optional<int> ParseScheme(const std::string& text) {
    std::string lower;
    for (const char c : text) {
        // The detour through unsigned char is needed because std::tolower is undefined for
        // negative values, which a byte above 127 can have as a plain char.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (size_t i = 0; i < std::size(kSchemeNames); ++i) {
        if (lower == kSchemeNames[i]) {
            return static_cast<int>(i);
        }
    }
    return ParseNumber(text, 0, static_cast<int>(std::size(kSchemeNames)) - 1);
}

// The mode is left at its default, Invalid, and overrides gathered so far are dropped.
SaverCommand Fail(std::string error) {
    SaverCommand command;
    command.error = std::move(error);
    return command;
}

}  // namespace

SaverCommand ParseScreenSaverLetters(const std::vector<std::string>& args, WindowIdForm form) {
    // In the Decimal form a character other than a digit makes the window 0 before ParseWindowId
    // can read it as hex, so "0x1F" is refused there. An empty text passes this test, and
    // ParseWindowId returns 0 for it.
    const auto parseWindow = [form](const std::string& text) {
        return form == WindowIdForm::Decimal && text.find_first_not_of("0123456789") != text.npos
                   ? NativeWindow{0}
                   : ParseWindowId(text);
    };
    SaverCommand command;
    std::string line;
    // Joining with one blank makes "/p" "123" and "/p 123" the same line, so the code below has
    // one spelling to deal with.
    for (const std::string& a : args) {
        if (!line.empty()) {
            line += ' ';
        }
        line += a;
    }
    size_t i = 0;
    while (i < line.size() && (IsBlank(line[i]) || line[i] == '/' || line[i] == '-')) {
        ++i;
    }
    // Nothing but blanks, slashes and dashes, or no argument at all, means the configuration
    // dialog.
    if (i == line.size()) {
        command.mode = SaverMode::Configuration;
        return command;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    // The letter exists at this point, so i + 1 is at most the line's length, which substr
    // accepts; a lone letter leaves `rest` empty.
    std::string rest = line.substr(i + 1);

    switch (letter) {
        case 's':
            // The letter must stand alone: "/s 5" and "saver" keep the mode Invalid and end in the
            // error below the switch.
            if (Trim(rest).empty()) {
                command.mode = SaverMode::FullScreen;
            }
            break;
        case 'c': {
            // "c", "c:N" or "c N"; the window is not used, so a bad one does not matter.
            std::string window = Trim(rest);
            if (!window.empty() && window[0] == ':') {
                window = Trim(window.substr(1));
            } else if (!rest.empty() && !IsBlank(rest[0])) {
                break;  // "cx..." is another word, not the letter c
            }
            command.mode = SaverMode::Configuration;
            command.window = parseWindow(window);
            break;
        }
        case 'p':
        case 'l': {
            // A blank or colon must part the letter from the number: "p 123" and "p:123" are read,
            // "p123" is not.
            if (!rest.empty() && !IsBlank(rest[0]) && rest[0] != ':') {
                break;
            }
            std::string window = Trim(rest);
            if (!window.empty() && window[0] == ':') {
                window = Trim(window.substr(1));
            }
            command.window = parseWindow(window);
            // Zero stands for a missing or malformed window as well, so a preview without a usable
            // parent remains Invalid.
            if (command.window != 0) {
                command.mode = SaverMode::Preview;
            }
            break;
        }
        case 'a':
            command.error = "the password change (/a) is not a mode of this screen saver";
            return command;
        default:
            break;
    }
    // The refused forms of s, c, p and l leave the switch without setting a mode and meet here
    // with unknown letters, so they share one message.
    if (command.mode == SaverMode::Invalid) {
        command.error = "unknown argument '" + Trim(line) + "'";
    }
    return command;
}

NativeWindow ParseWindowId(const std::string& text) {
    constexpr uint64_t kMax = 0xFFFFFFFFu;  // X resource ids are 32-bit values
    uint64_t value = 0;
    size_t i = 0;
    int base = 10;
    // The length test demands at least one digit after the prefix. A bare "0x" is therefore read
    // as decimal and fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) {
        return 0;
    }
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c)) {
            // A hex digit that is not decimal is a letter from a to f, so 'F' becomes 5 + 10 = 15,
            // and "0x1F" gives 1 * 16 + 15 = 31.
            digit = std::tolower(c) - 'a' + 10;
        } else {
            return 0;
        }
        value = value * base + digit;
        // Checking after every digit keeps the value within 32 bits before the next
        // multiplication, so the 64-bit sum cannot overflow however long the text is.
        if (value > kMax) {
            return 0;
        }
    }
    return static_cast<NativeWindow>(value);
}

SaverCommand ParseSaverCommandLine(const std::vector<std::string>& args,
                                   const char* xscreensaverWindow) {
    std::vector<std::string> letters;  // arguments of the screen-saver letters
    bool root = false;
    bool configure = false;
    NativeWindow windowId = 0;
    SaverOverrides overrides;
    std::optional<DisplayHost> host;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "-name" or "--name", a value either after "=" or in the next argument. A single
        // dash that names no option is one of the letters ("-s", "-p", "-c:12").
        const OptionRule* rule = nullptr;
        std::optional<std::string> value;
        // A lone "-" and arguments led by '/' skip the option lookup and go to the letters.
        if (arg.size() > 1 && arg[0] == '-') {
            const size_t dashes = arg[1] == '-' ? 2 : 1;
            const std::string body = arg.substr(dashes);
            const size_t equals = body.find('=');
            // Without "=", `equals` is npos and the whole body is the name. "--speed=50" gives the
            // name "speed" and the value "50".
            rule = FindOption(std::string_view(body).substr(0, equals));
            if (rule == nullptr && dashes == 2) {
                return Fail("unknown option '" + arg + "'");
            }
            if (rule != nullptr && equals != std::string::npos) {
                value = body.substr(equals + 1);
            }
        }
        if (rule == nullptr) {
            letters.push_back(arg);
            continue;
        }
        const std::string spelt = "--" + std::string(rule->name);
        if (rule->value.empty() && value) {
            return Fail(spelt + " takes no value");
        }
        if (!rule->value.empty() && !value) {
            // The next argument is taken as it stands, even when it begins with a dash: in
            // "--speed --fps" the value is "--fps", which ParseNumber then refuses. The increment
            // keeps the loop from reading it again as an option.
            if (i + 1 == args.size()) {
                return Fail(spelt + " needs a value");
            }
            value = args[++i];
        }

        // Dereferences `value`, so it may be used only for options that take one; the checks above
        // guarantee that it is filled for those.
        auto badValue = [&](std::string_view expected) {
            return Fail(spelt + " takes " + std::string(expected) + ", not '" + *value + "'");
        };
        switch (rule->option) {
            case Option::Root:
                root = true;
                break;
            case Option::WindowId:
                windowId = ParseWindowId(*value);
                if (windowId == 0) {
                    return badValue("an X window id");
                }
                break;
            case Option::Configure:
                configure = true;
                break;
            case Option::Speed:
            case Option::Size: {
                const std::optional<int> n = ParseNumber(*value, kPercentMin, kPercentMax);
                if (!n) {
                    return badValue("a whole number from 1 to 100");
                }
                (rule->option == Option::Speed ? overrides.speed : overrides.size) = n;
                break;
            }
            case Option::Scheme:
                overrides.scheme = ParseScheme(*value);
                if (!overrides.scheme) {
                    return badValue("solar, earth, rgb, caramel or 0..3");
                }
                break;
            case Option::Images:
            case Option::NoImages:
                // Both spellings write one field, so the later of the two wins.
                overrides.images = rule->option == Option::Images ? 1 : 0;
                break;
            case Option::Fps:
                overrides.showFps = true;
                break;
            case Option::PageDefaults:
                overrides.pageDefaults = true;
                break;
            case Option::Wayland:
            case Option::X11: {
                const DisplayHost asked =
                    rule->option == Option::Wayland ? DisplayHost::Wayland : DisplayHost::X11;
                // Repeating the same display is accepted; only a contradiction fails.
                if (host && *host != asked) {
                    return Fail("--wayland and --x11 exclude each other");
                }
                host = asked;
                break;
            }
            case Option::Help:
            case Option::Version: {
                SaverCommand command;
                command.mode = rule->option == Option::Help ? SaverMode::Help : SaverMode::Version;
                return command;
            }
        }
    }

    // --root and --window-id together count as one mode, since the id merely says which window to
    // draw into.
    const bool direct = root || windowId != 0;
    // At most one of the three may be present. With none, the empty letters go to
    // ParseScreenSaverLetters, which answers with Configuration.
    if (int(!letters.empty()) + int(direct) + int(configure) > 1) {
        return Fail("more than one mode given");
    }
    SaverCommand command;
    if (direct) {
        command.mode = SaverMode::DirectWindow;
        command.window = windowId;
        // An explicit --window-id goes before the variable. A variable that is unset or names no
        // window leaves 0, the root window; the null test must come first because Trim needs a
        // std::string.
        if (command.window == 0 && xscreensaverWindow != nullptr) {
            command.window = ParseWindowId(Trim(xscreensaverWindow));
        }
    } else if (configure) {
        command.mode = SaverMode::Configuration;
    } else {
        command = ParseScreenSaverLetters(letters, WindowIdForm::DecimalOrHex);
        if (command.mode == SaverMode::Invalid) {
            return command;
        }
    }
    // This also catches options given without a mode: "--speed 50" alone leaves no letters, which
    // means Configuration, and ends here.
    if (command.mode == SaverMode::Configuration && overrides.Any()) {
        return Fail("the options for one run need a saver mode (/s, /p N, --root, --window-id N)");
    }
    if (host && command.mode != SaverMode::FullScreen) {
        return Fail("--wayland and --x11 choose the display of /s only");
    }
    // Filled in last, because the assignment from ParseScreenSaverLetters replaces the whole
    // command.
    command.overrides = overrides;
    command.host = host.value_or(DisplayHost::Automatic);
    return command;
}

std::string_view SchemeOptionName(int scheme) {
    return scheme >= 0 && scheme < static_cast<int>(std::size(kSchemeNames)) ? kSchemeNames[scheme]
                                                                             : std::string_view();
}

std::string SaverUsage(const std::string& program) {
    std::string usage = "Usage: " + program + " [MODE] [OPTION]...\n" +
                        "Modes (led by / or -, in either case):\n"
                        "  /s              full screen\n"
                        "  /p N, /l N      preview inside X window N (decimal, or hex with 0x)\n"
                        "  /c, /c:N        the configuration dialog (also with no argument)\n"
                        "Options (with one dash or two):\n";
    constexpr size_t kColumn = 18;
    for (const OptionRule& rule : kOptions) {
        std::string left = "  --" + std::string(rule.name);
        if (!rule.value.empty()) {
            left += " " + std::string(rule.value);
        }
        if (rule.option == Option::Help) {
            left += ", -h";
        }
        // Pads to the help column but leaves at least one blank after a long name: "  --speed N"
        // has 11 characters and grows to 18, "  --page-defaults" has 17 and gets just one.
        left.resize(std::max(left.size() + 1, kColumn), ' ');
        usage += left + std::string(rule.help) + "\n";
    }
    usage += "The options for one run leave the settings file as it is.\n";
    return usage;
}

}  // namespace platform
