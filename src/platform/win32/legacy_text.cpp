/*
 * Converts text in an ANSI code page to UTF-8.
 */
#include "platform/legacy_text.h"

#include <windows.h>

#include "platform/win32/wide_string.h"

namespace platform {

std::string LegacyTextToUtf8(std::string_view bytes) {
    // The calling thread's locale picks the code page, so results can differ between threads.
    return win32::CodePageToUtf8(bytes, CP_THREAD_ACP);
}

}  // namespace platform
