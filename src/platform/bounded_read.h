#pragma once

// The size rule of ReadRegularFile (platform/regular_file.h), the same on every platform: a
// file is read whole when it holds at most `maxBytes` bytes, and one that grows past them while
// it is read is refused too, without ever holding more than maxBytes + 1 of its bytes.

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "platform/regular_file.h"

namespace platform {

// Reads a file of `expected` bytes (its size when opened) into `bytes` through `read`, a
// callable (char* out, size_t room) -> int64_t giving the bytes read, 0 at the end or -1 on
// an error. On any outcome but Ok `bytes` is left empty.
template <class Read>
FileReadResult ReadWithinLimit(uint64_t expected, size_t maxBytes, Read read, std::string* bytes) {
    bytes->clear();
    if (expected > maxBytes)
        return FileReadResult::TooLarge;
    try {
        // One byte more than the file held is room enough to see that it grew.
        bytes->resize(static_cast<size_t>(expected) + 1);
        size_t filled = 0;
        for (;;) {
            if (filled == bytes->size()) {
                if (filled > maxBytes) {
                    bytes->clear();
                    return FileReadResult::TooLarge;
                }
                bytes->resize(std::min(maxBytes + 1, filled * 2 + 4096));
            }
            const int64_t n = read(bytes->data() + filled, bytes->size() - filled);
            if (n == 0)
                break;
            if (n < 0) {
                bytes->clear();
                return FileReadResult::Unreadable;
            }
            filled += static_cast<size_t>(n);
        }
        bytes->resize(filled);
    } catch (const std::bad_alloc&) {
        bytes->clear();
        bytes->shrink_to_fit();
        return FileReadResult::Unreadable;
    }
    return FileReadResult::Ok;
}

}  // namespace platform
