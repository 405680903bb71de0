#pragma once

// Vertex buffers. A dynamic, write-only buffer is refilled with Lock(0, 0, ..., LOCK_DISCARD):
// the whole old content is dropped and the caller writes it anew, without waiting for draws
// that still read the old content.

#include "gfx/types.h"
#include "gfx/unknown.h"

namespace gfx {

class Device;

class VertexBuffer : public Unknown {
  public:
    unsigned GetLength() const { return length_; }
    Dword GetFvf() const { return fvf_; }

    // Maps `size` bytes from `offset` (size 0: to the end). Flags: LOCK_DISCARD, LOCK_NOOVERWRITE.
    bool Lock(unsigned offset, unsigned size, void** data, Dword flags);
    bool Unlock();

  private:
    friend class Device;
    friend struct GlAccess;
    VertexBuffer(Device* device, unsigned length, Dword usage, Dword fvf);
    ~VertexBuffer() override;

    Device* device_;  // holds a reference
    unsigned length_;
    Dword usage_;
    Dword fvf_;
    unsigned glName_ = 0;
    bool locked_ = false;
};

}  // namespace gfx
