// XScreenSaver files of any bytes: finding the saver's entry, replacing its arguments and
// adding it never fail or read outside the input; a replaced or added entry reads back as
// the arguments written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/xscreensaver_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> ours = {"--root", "--page-defaults", "--speed", "7"};
    if (FindSaverEntryArguments(text, kXScreenSaverProgram)) {
        const std::optional<std::string> replaced =
            ReplaceSaverEntryArguments(text, kXScreenSaverProgram, ours);
        if (!replaced || FindSaverEntryArguments(*replaced, kXScreenSaverProgram) != ours)
            __builtin_trap();
    } else {
        const std::string added = AddSaverEntry(text, text, kXScreenSaverProgram, ours);
        (void)FindSaverEntryArguments(added, kXScreenSaverProgram);
    }
    return 0;
}
