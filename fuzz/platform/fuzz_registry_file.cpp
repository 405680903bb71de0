// Registry files of any bytes: the first line names the key to look up, the rest is the file.
// Parsing never reads outside the input, and every value it yields has the shape of its type.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/linux/machine_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t lf = bytes.find('\n');
    const std::string key = lf == std::string::npos ? std::string() : bytes.substr(0, lf);
    std::istringstream text(lf == std::string::npos ? bytes : bytes.substr(lf + 1));

    platform::RegistryValues values;
    const bool found = platform::ParseRegistryKey(text, key, values);
    if (!found && !values.empty())
        __builtin_trap();  // values only come from the key's own lines
    for (const auto& [name, value] : values) {
        for (char c : name) {
            if (c >= 'A' && c <= 'Z')
                __builtin_trap();  // names are kept folded
        }
        switch (value.type) {
            case platform::RegistryType::Dword:
                if (value.data.size() != 4)
                    __builtin_trap();
                break;
            case platform::RegistryType::String:
                // UTF-16LE with its terminating NUL
                if (value.data.size() < 2 || value.data.size() % 2 != 0 ||
                    value.data[value.data.size() - 1] != 0 ||
                    value.data[value.data.size() - 2] != 0)
                    __builtin_trap();
                break;
            case platform::RegistryType::Binary:
                break;
        }
    }
    return 0;
}
