/*
 * Counts an object's references, or passes the counting to its owner, and deletes the object at
 * zero; a process-wide tally follows constructions and destructions.
 */
#include "gfx/unknown.h"

namespace gfx {
namespace {
std::atomic<int> liveObjects{0};
}

Unknown::Unknown() {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

Unknown::~Unknown() {
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t Unknown::AddRef() {
    if (owner_) {
        return owner_->AddRef();
    }
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t Unknown::Release() {
    if (owner_) {
        return owner_->Release();
    }
    // Acquire-release ordering makes other holders' earlier writes visible before the delete.
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

int LiveObjectCount() {
    return liveObjects.load(std::memory_order_relaxed);
}

}  // namespace gfx
