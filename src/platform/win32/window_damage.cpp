/*
 * Keeps one process-wide paint count that window procedures raise and drawing threads read without
 * a lock.
 */
#include "platform/win32/window_damage.h"

#include <atomic>

namespace platform::win32 {
namespace {

std::atomic<uint64_t> paints{0};

}  // namespace

void NoteWindowPainted() {
    paints.fetch_add(1, std::memory_order_release);
}

uint64_t WindowPaintCount() {
    return paints.load(std::memory_order_acquire);
}

}  // namespace platform::win32
