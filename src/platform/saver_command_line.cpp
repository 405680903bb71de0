#include "platform/saver_command_line.h"

#include <cctype>
#include <cstdint>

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

}  // namespace

unsigned long ParseWindowId(const std::string& text) {
    constexpr uint64_t kMax = 0xFFFFFFFFu;  // X resource ids are 32-bit values
    uint64_t value = 0;
    size_t i = 0;
    int base = 10;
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
            digit = std::tolower(c) - 'a' + 10;
        } else {
            return 0;
        }
        value = value * base + digit;
        if (value > kMax) {
            return 0;
        }
    }
    return static_cast<unsigned long>(value);
}

SaverCommand ParseSaverCommandLine(const std::vector<std::string>& args,
                                   const char* xscreensaverWindow) {
    SaverCommand command;

    // XScreenSaver's forms come first: their leading '-' would otherwise be skipped.
    if (!args.empty() && (args[0] == "-root" || args[0] == "--root")) {
        if (args.size() != 1) {
            return command;
        }
        command.mode = SaverMode::DirectWindow;
        command.window = xscreensaverWindow ? ParseWindowId(Trim(xscreensaverWindow)) : 0;
        return command;
    }
    if (!args.empty() && (args[0] == "-window-id" || args[0] == "--window-id")) {
        if (args.size() != 2) {
            return command;
        }
        command.window = ParseWindowId(args[1]);
        if (command.window != 0) {
            command.mode = SaverMode::DirectWindow;
        }
        return command;
    }

    // The screen-saver convention reads one command line; "/p 123" and "/p" "123" are alike.
    std::string line;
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
    if (i == line.size()) {
        command.mode = SaverMode::Configuration;
        return command;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    std::string rest = line.substr(i + 1);

    switch (letter) {
        case 's':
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
            command.window = ParseWindowId(window);
            break;
        }
        case 'p':
        case 'l': {
            if (!rest.empty() && !IsBlank(rest[0]) && rest[0] != ':') {
                break;
            }
            std::string window = Trim(rest);
            if (!window.empty() && window[0] == ':') {
                window = Trim(window.substr(1));
            }
            command.window = ParseWindowId(window);
            if (command.window != 0) {
                command.mode = SaverMode::Preview;
            }
            break;
        }
        default:  // "a N" (password change) and anything else
            break;
    }
    return command;
}

}  // namespace platform
