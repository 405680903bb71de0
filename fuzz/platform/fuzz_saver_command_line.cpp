// Screen-saver command lines of any bytes. The input is the arguments, separated by NUL bytes;
// a first argument led by "XSCREENSAVER_WINDOW=" is that variable's value instead. Whatever
// the arguments, the command is one mode with what that mode needs: a saver window for the
// preview, overrides only within their ranges and only with a saver window, and a reason for
// every invalid command line other than the password change.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/saver_command_line.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void CheckRange(const std::optional<int>& value, int low, int high) {
    Check(!value || (*value >= low && *value <= high));
}

void CheckCommand(const platform::SaverCommand& command, const std::string& line) {
    using platform::SaverMode;
    const platform::SaverOverrides& o = command.overrides;
    CheckRange(o.speed, 1, 100);
    CheckRange(o.size, 1, 100);
    CheckRange(o.scheme, 0, 3);
    CheckRange(o.images, 0, 1);
    switch (command.mode) {
        case SaverMode::Preview:
            Check(command.window != 0);
            break;
        case SaverMode::Invalid:
            // Only "a N" (the password change) is invalid without a reason of its own.
            Check(!command.error.empty() || line.find_first_of("aA") != std::string::npos);
            Check(!o.Any());
            break;
        case SaverMode::Configuration:
        case SaverMode::Help:
        case SaverMode::Version:
            Check(!o.Any());
            break;
        case SaverMode::FullScreen:
        case SaverMode::DirectWindow:
            break;
    }
    if (command.mode != SaverMode::Invalid)
        Check(command.error.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (size_t at = 0; at <= input.size();) {
        const size_t end = std::min(input.find('\0', at), input.size());
        args.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    std::optional<std::string> xscreensaverWindow;
    constexpr std::string_view kVariable = "XSCREENSAVER_WINDOW=";
    if (args.front().starts_with(kVariable)) {
        xscreensaverWindow = args.front().substr(kVariable.size());
        args.erase(args.begin());
    }
    std::string line;
    for (const std::string& a : args)
        line += a + ' ';

    CheckCommand(platform::ParseSaverCommandLine(
                     args, xscreensaverWindow ? xscreensaverWindow->c_str() : nullptr),
                 line);
    for (const platform::WindowIdForm form :
         {platform::WindowIdForm::Decimal, platform::WindowIdForm::DecimalOrHex}) {
        const platform::SaverCommand letters = platform::ParseScreenSaverLetters(args, form);
        CheckCommand(letters, line);
        Check(!letters.overrides.Any());
    }
    for (const std::string& a : args) {
        const platform::NativeWindow window = platform::ParseWindowId(a);
        Check(window <= 0xFFFFFFFFu);
    }
    return 0;
}
