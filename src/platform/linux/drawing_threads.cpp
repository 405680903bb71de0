/*
 * Derives a thread count from a frame's pixels and the online cores and puts it in the
 * environment, remembering it so that a later call can tell its own value from a foreign one.
 */
#include "gfx/drawing_threads.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace gfx {

namespace {

constexpr const char* kVariable = "LP_NUM_THREADS";

// The value this process set, so that a later frame size may change it again; a value
// found otherwise is the user's.
std::string& ValueSetHere() {
    static std::string value;
    return value;
}

}  // namespace

unsigned SoftwareDrawingThreads(uint64_t pixels, unsigned cores) {
    if (pixels <= kPixelsPerDrawingThread) {
        return 0;
    }
    // Rounds up: one pixel over the threshold already gives 2 shares, so 1 is returned only for a
    // single core.
    const uint64_t shares = (pixels + kPixelsPerDrawingThread - 1) / kPixelsPerDrawingThread;
    return static_cast<unsigned>(std::min<uint64_t>(shares, std::max(cores, 1u)));
}

int ChooseSoftwareDrawingThreads(unsigned width, unsigned height) {
    const char* current = std::getenv(kVariable);
    std::string& setHere = ValueSetHere();
    if (current != nullptr && (setHere.empty() || setHere != current)) {
        return -1;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Widened before multiplying, as 65536 x 65536 would wrap to 0 in 32 bits.
    const unsigned threads = SoftwareDrawingThreads(uint64_t{width} * height,
                                                    online > 0 ? static_cast<unsigned>(online) : 1);
    const std::string value = std::to_string(threads);
    if (value != setHere) {
        if (setenv(kVariable, value.c_str(), 1) != 0) {
            return -1;
        }
        // Recorded only once setenv has succeeded, because the next call compares it with the
        // environment.
        setHere = value;
    }
    return static_cast<int>(threads);
}

}  // namespace gfx
