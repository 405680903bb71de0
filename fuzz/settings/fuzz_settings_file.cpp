// Settings files of any bytes: reading never fails or reads outside the input, and what was
// read survives a write and a second read unchanged (the file the dialog writes back holds the
// same pictures and values).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings_file.h"
#include "settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsStore store;
    ReadSettingsText(store, std::string_view(reinterpret_cast<const char*>(data), size));
    if (store.Values.All().size() != 4)
        __builtin_trap();  // exactly the four settings, whatever the file holds
    for (const std::string& path : store.Pictures.All()) {
        if (path.find('\n') != std::string::npos || path.find('\0') != std::string::npos)
            __builtin_trap();  // a path is the text of one line
    }

    SettingsStore again;
    ReadSettingsText(again, FormatSettingsText(store));
    if (again.Pictures.All() != store.Pictures.All() || again.Values.All() != store.Values.All())
        __builtin_trap();
    return 0;
}
