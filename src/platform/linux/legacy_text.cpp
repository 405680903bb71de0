// Linux keeps text as the bytes the system gives: nothing to convert.

#include "platform/legacy_text.h"

namespace platform {

std::string LegacyTextToUtf8(std::string_view bytes) {
    return std::string(bytes);
}

}  // namespace platform
