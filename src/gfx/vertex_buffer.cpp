/*
 * Maps a GL buffer object for the caller, one mapping at a time, with locked_ marking an open one.
 * Lock and Unlock go through Bind first, then note the buffer they bound in applied.arrayBuffer so
 * that the device's record matches GL. The device stays referenced until the destructor has
 * finished its GL work.
 */
#include "gfx/vertex_buffer.h"

#include "gfx/device.h"
#include "gfx/gl_internal.h"

namespace gfx {

using namespace device_internal;

VertexBuffer::VertexBuffer(Device* device, unsigned length, Dword usage, Dword fvf)
    : device_(device), length_(length), usage_(usage), fvf_(fvf) {
    device_->AddRef();
}

VertexBuffer::~VertexBuffer() {
    if (Bind(device_)) {
        ForgetVertexBuffer(device_, this);
        if (locked_) {
            glBindBuffer(GL_ARRAY_BUFFER, glName_);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        }
        if (glName_) {
            glDeleteBuffers(1, &glName_);
        }
    }
    device_->Release();
}

bool VertexBuffer::Lock(unsigned offset, unsigned size, void** data, Dword flags) {
    if (data == nullptr) {
        return false;
    }
    *data = nullptr;
    if (size == 0) {
        size = length_ > offset ? length_ - offset : 0;
    }
    // Testing offset before subtracting keeps length_ - offset from wrapping: with length 100 and
    // offset 60, a size of 50 fails against 40.
    if (locked_ || offset >= length_ || size == 0 || size > length_ - offset || !Bind(device_)) {
        return false;
    }
    Device::State* s = GlAccess::StateOf(device_);
    glBindBuffer(GL_ARRAY_BUFFER, glName_);
    s->applied.arrayBuffer = glName_;
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (flags & LOCK_DISCARD) {
        // The old content is dropped whole: draws still reading it keep their copy.
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    } else if (flags & LOCK_NOOVERWRITE) {
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    } else if ((usage_ & USAGE_WRITEONLY) == 0) {
        // Read access is asked for only here because GL refuses it together with the invalidate
        // and unsynchronized bits.
        access |= GL_MAP_READ_BIT;
    }
    void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, offset, size, access);
    if (mapped == nullptr) {
        return false;
    }
    locked_ = true;
    *data = mapped;
    return true;
}

bool VertexBuffer::Unlock() {
    if (!locked_ || !Bind(device_)) {
        return false;
    }
    Device::State* s = GlAccess::StateOf(device_);
    glBindBuffer(GL_ARRAY_BUFFER, glName_);
    s->applied.arrayBuffer = glName_;
    locked_ = false;
    // GL_FALSE means the content was lost while mapped; locked_ is already clear, so the caller
    // can lock and refill.
    return glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
}

}  // namespace gfx
