// Drawing: render targets, clears, scenes and draw calls.

#include <algorithm>
#include <cstring>

#include "gfx/device.h"
#include "gfx/gl_internal.h"

namespace gfx {

namespace {

// The GL mode of `type` and the vertices of `count` primitives; no vertices for an unknown type
// (GL_POINTS is 0, as GL_NONE is).
GLenum GlPrimitive(PrimitiveType type, unsigned count, GLsizei* vertices) {
    // Strips and fans share vertices, lists do not: 4 triangles take 12 vertices as a list but 6
    // as a strip or fan. Callers detect an unknown type by the vertex count of 0, because the
    // returned mode cannot tell it from points.
    switch (type) {
        case PT_POINTLIST:
            *vertices = static_cast<GLsizei>(count);
            return GL_POINTS;
        case PT_LINELIST:
            *vertices = static_cast<GLsizei>(count * 2);
            return GL_LINES;
        case PT_LINESTRIP:
            *vertices = static_cast<GLsizei>(count + 1);
            return GL_LINE_STRIP;
        case PT_TRIANGLELIST:
            *vertices = static_cast<GLsizei>(count * 3);
            return GL_TRIANGLES;
        case PT_TRIANGLESTRIP:
            *vertices = static_cast<GLsizei>(count + 2);
            return GL_TRIANGLE_STRIP;
        case PT_TRIANGLEFAN:
            *vertices = static_cast<GLsizei>(count + 2);
            return GL_TRIANGLE_FAN;
    }
    *vertices = 0;
    return GL_NONE;
}

}  // namespace

namespace device_internal {

// Turns a vertex format word into byte offsets in the fixed order position, diffuse, texture
// coordinates. With diffuse and one two-float coordinate set, diffuse lies at 16, the coordinates
// at 20 and the size is 28.
bool DescribeFvf(Dword fvf, VertexLayout* layout) {
    const Dword known = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEXCOUNT_MASK | 0xFFFF0000u;
    // The position bits are compared as a group, so only the pre-transformed form passes, and any
    // component this layout does not place is refused rather than ignored, which would shift the
    // offsets after it.
    if ((fvf & 0x00E) != FVF_XYZRHW || (fvf & ~known) != 0) {
        return false;
    }
    *layout = VertexLayout{};
    // The position takes four floats: x, y, z and rhw.
    unsigned offset = 16;
    if (fvf & FVF_DIFFUSE) {
        layout->diffuseOffset = static_cast<int>(offset);
        offset += 4;
    }
    layout->texCount = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    // Eight sets is the limit because the size codes take two bits each and fill the upper 16 bits
    // of the word.
    if (layout->texCount > 8) {
        return false;
    }
    for (unsigned i = 0; i < layout->texCount; ++i) {
        // The two-bit code is not the float count: codes 0, 1, 2 and 3 mean 2, 3, 4 and 1 floats.
        static const unsigned sizes[4] = {2, 3, 4, 1};
        layout->texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        layout->texOffset[i] = offset;
        offset += layout->texSize[i] * 4;
    }
    layout->size = offset;
    return true;
}

}  // namespace device_internal

using namespace device_internal;

// ---------------------------------------------------------------------------------------------
// Render targets

bool Device::GetRenderTarget(unsigned index, Surface** surface) {
    if (surface == nullptr) {
        return false;
    }
    *surface = nullptr;
    // An empty slot counts as failure, with the output already set to null. On success the caller
    // owns the added reference.
    if (index >= kMaxRenderTargets || state_->renderTargets[index] == nullptr) {
        return false;
    }
    *surface = state_->renderTargets[index];
    (*surface)->AddRef();
    return true;
}

bool Device::SetRenderTarget(unsigned index, Surface* surface) {
    if (index >= kMaxRenderTargets || (index == 0 && surface == nullptr)) {
        return false;
    }
    if (surface) {
        SurfaceDesc desc;
        // Refuses surfaces of another device, whose GL names would mean nothing in this context,
        // and surfaces not created as render targets.
        if (surface->GetDeviceNoRef() != this || !surface->GetDesc(&desc) ||
            (desc.usage & USAGE_RENDERTARGET) == 0) {
            return false;
        }
    }
    if (state_->renderTargets[index] != surface) {
        // Stored without a reference: binding a target does not keep it alive.
        state_->renderTargets[index] = surface;
        state_->applied.drawFbo = UINT32_MAX;  // the set changed: find its framebuffer
    } else if (index == 0) {
        // A width of 0 matches no real target, so the cached viewport counts as out of date and is
        // set again.
        state_->applied.viewportWidth = 0;  // the viewport is reset even for the same target
    }
    return true;
}

bool Device::GetBackBuffer(unsigned swapChain, unsigned index, Dword, Surface** surface) {
    if (surface == nullptr || swapChain != 0 || index != 0) {
        return false;
    }
    // The caller gets a reference to release; the device itself keeps the surface until its
    // destructor.
    state_->backBuffer->AddRef();
    *surface = state_->backBuffer;
    return true;
}

bool Device::GetDepthStencilSurface(Surface** surface) {
    if (surface == nullptr) {
        return false;
    }
    *surface = state_->depthStencil;
    if (*surface == nullptr) {
        return false;
    }
    (*surface)->AddRef();
    return true;
}

bool Device::SetDepthStencilSurface(Surface* surface) {
    // Null is accepted and leaves drawing without a depth buffer; Clear then skips its depth part.
    if (surface && (surface->GetDeviceNoRef() != this || !GlAccess::IsDepth(surface))) {
        return false;
    }
    if (state_->depthStencil != surface) {
        state_->depthStencil = surface;
        // Colour and depth are attached to one framebuffer, so a new depth buffer needs a new
        // lookup just as a new colour target does.
        state_->applied.drawFbo = UINT32_MAX;
    }
    return true;
}

namespace {

constexpr unsigned kClearBandRows = 64;

// glClearColor for an ARGB word, red and blue swapped where the target keeps them so.
void SetClearColor(Color color, bool swapRedBlue) {
    // Splits the word into channels from 0 to 1: 0xFFFF8000 gives red 1, green 128/255, blue 0 and
    // alpha 1, and with the swap the red and blue values change places.
    const float red = ((color >> 16) & 0xFF) / 255.0f, blue = (color & 0xFF) / 255.0f;
    glClearColor(swapRedBlue ? blue : red, ((color >> 8) & 0xFF) / 255.0f, swapRedBlue ? red : blue,
                 ((color >> 24) & 0xFF) / 255.0f);
}

// Clears `rects` of the off-screen back buffer (and of its own depth buffer) by copying from
// the device's band of cleared pixels. False, with nothing done, when other targets are bound
// or the band cannot be made; the caller then clears with the scissor.
bool ClearBackBufferRects(Device::State* s, Dword count, const Rect* rects, GLbitfield mask,
                          Color color, float z) {
    // The copy works only between the off-screen buffers the band was made to match in width and
    // format, so any other colour or depth target is left to the caller.
    if (s->windowFramebuffer || s->renderTargets[0] != s->backBuffer ||
        ((mask & GL_DEPTH_BUFFER_BIT) && s->depthStencil != s->autoDepth)) {
        return false;
    }
    // A blit writes every active colour buffer, whereas a band of one colour format is matched to
    // target 0 alone.
    for (unsigned i = 1; i < kMaxRenderTargets; ++i) {
        if (s->renderTargets[i] != nullptr) {
            return false;
        }
    }
    Device::State::ClearBand& band = s->clearBand;
    // Clear has applied the framebuffer before calling, so this is a real name; it is bound again
    // after each detour to the band.
    const GLint drawFbo = static_cast<GLint>(s->applied.drawFbo);
    if (band.fbo == 0) {
        // Made on first use and never taller than the back buffer: a height of 40 gives a band of
        // 40 rows, a height of 1080 one of 64.
        band.rows = std::min(s->height, kClearBandRows);
        glGenRenderbuffers(1, &band.color);
        glBindRenderbuffer(GL_RENDERBUFFER, band.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(s->width),
                              static_cast<GLsizei>(band.rows));
        glGenRenderbuffers(1, &band.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, band.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(s->width),
                              static_cast<GLsizei>(band.rows));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &band.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, band.fbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  band.color);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  band.depth);
        const bool complete =
            glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
        if (!complete) {
            return false;  // the band stays unusable; clears go by the scissor
        }
    }
    if (band.rows == 0) {
        return false;
    }
    // The scissor test also cuts blits and clears, so it has to be off for both the band's refill
    // and the copies.
    if (s->applied.scissor) {
        glDisable(GL_SCISSOR_TEST);
        s->applied.scissor = false;
    }
    // The band keeps its last colour and depth, so repeated clears with the same values go
    // straight to copying. Both are compared because the refill writes both, whatever `mask` asks
    // for.
    if (!band.valid || band.value != color || band.z != z) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, band.fbo);
        SetClearColor(color, s->swapRedBlue);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        // glClear obeys the write masks, so both are opened first. The cache is updated with them,
        // which lets later state changes see what GL really holds.
        if (s->applied.colorMask != 0xF) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            s->applied.colorMask = 0xF;
        }
        if (!s->applied.depthWrite) {
            glDepthMask(GL_TRUE);
            s->applied.depthWrite = true;
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
        band.valid = true;
        band.value = color;
        band.z = z;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, band.fbo);
    const int32_t w = static_cast<int32_t>(s->width), h = static_cast<int32_t>(s->height);
    const int32_t rows = static_cast<int32_t>(band.rows);
    for (Dword i = 0; i < count; ++i) {
        // Clipping to the back buffer keeps negative or oversized rectangles within the band's
        // width. A rectangle left empty makes no copies.
        const Rect r = ClipRect(rects[i], w, h);
        // Tall rectangles are copied in strips of the band's height. With 64 rows, a rectangle
        // from 10 to 150 becomes 10 to 74, 74 to 138 and 138 to 150, the last using only the
        // band's first 12 rows.
        for (int32_t y = r.top; r.right > r.left && y < r.bottom; y += rows) {
            const int32_t bottom = std::min(y + rows, r.bottom);
            // Same size and format: the copy needs no filtering or conversion.
            glBlitFramebuffer(r.left, 0, r.right, bottom - y, r.left, y, r.right, bottom, mask,
                              GL_NEAREST);
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

}  // namespace

bool Device::Clear(Dword count, const Rect* rects, Dword flags, Color color, float z, Dword) {
    if (!Bind(this)) {
        return false;
    }
    State* s = state_;
    // Comes before anything that depends on the bound targets: the depth test below reads
    // `depthBound`, and the band copy needs the name of the current framebuffer.
    if (!ApplyFramebuffer(s)) {
        return false;
    }
    // Brings GL's scissor in line with the render states, which is what cuts a clear of the whole
    // target.
    ApplyRenderStates(s);
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        SetClearColor(color, s->swapOutput);
        // A clear writes all four channels whatever RS_COLORWRITEENABLE says. Recording the opened
        // mask lets the next draw notice the difference and restore the chosen one.
        if (s->applied.colorMask != 0xF) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            s->applied.colorMask = 0xF;
        }
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // A depth clear without a bound depth buffer is dropped quietly, and the call still succeeds.
    if ((flags & CLEAR_ZBUFFER) && s->depthBound) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        if (!s->applied.depthWrite) {
            glDepthMask(GL_TRUE);
            s->applied.depthWrite = true;
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask == 0) {
        return true;
    }
    // A null list is treated like a count of 0, so it clears everything instead of failing.
    if (count == 0 || rects == nullptr) {
        glClear(mask);
        return true;
    }
    if (ClearBackBufferRects(s, count, rects, mask, color, z)) {
        return true;
    }
    // The fallback clears each rectangle by narrowing the scissor to it. Recording the test as
    // enabled lets the next draw turn it off again if its states do not want it.
    glEnable(GL_SCISSOR_TEST);
    s->applied.scissor = true;
    for (Dword i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        // Skipped because GL reports an error for a negative scissor size.
        if (r.right <= r.left || r.bottom <= r.top) {
            continue;
        }
        // GL measures the scissor from the bottom row of a flipped target. At a height of 600, a
        // rectangle from 10 to 50 starts at y = 550.
        const GLint y =
            s->flipped ? static_cast<GLint>(s->applied.viewportHeight) - r.bottom : r.top;
        glScissor(r.left, y, r.right - r.left, r.bottom - r.top);
        glClear(mask);
    }
    return true;
}

namespace {

// Binds `a` as the only colour buffer of `target` (the window's framebuffer, or `fbo`).
void BindBlitAttachment(GLenum target, GLuint fbo, const Attachment& a) {
    // Framebuffer 0 is the window's, whose buffers are fixed, so nothing can be attached to it.
    glBindFramebuffer(target, a.window ? 0 : fbo);
    if (a.window) {
        return;
    }
    if (a.renderbuffer) {
        glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, a.renderbuffer);
    } else {
        // Attaching texture 0 detaches what was there. StretchRect does this with an empty
        // attachment, for which a 2D target is passed in place of the attachment's own.
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, a.texture ? a.target : GL_TEXTURE_2D,
                               a.texture, a.level);
    }
}

// The rectangle in GL's window coordinates: a window's framebuffer keeps its bottom row first.
void BlitCorners(const Rect& r, unsigned height, bool window, GLint corners[4]) {
    // For a window the two y corners come out in descending order: at height 600, rows 10 to 50
    // become 590 and 550. glBlitFramebuffer mirrors when the order differs between source and
    // destination, so the picture stays upright between a window and an off-screen surface.
    corners[0] = r.left;
    corners[2] = r.right;
    corners[1] = window ? static_cast<GLint>(height) - r.top : r.top;
    corners[3] = window ? static_cast<GLint>(height) - r.bottom : r.bottom;
}

// Empty, reversed and overhanging rectangles all fail. StretchRect refuses them instead of
// clipping, since cutting one side alone would change the scale.
bool InsideSurface(const Rect& r, unsigned w, unsigned h) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<int32_t>(w) && r.bottom <= static_cast<int32_t>(h);
}

}  // namespace

bool Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                         const Rect* destRect, Dword filter) {
    // Bind is tested last, so a call with unusable surfaces is refused without touching the
    // context.
    if (source == nullptr || dest == nullptr || source->GetDeviceNoRef() != this ||
        dest->GetDeviceNoRef() != this || GlAccess::IsDepth(source) || GlAccess::IsDepth(dest) ||
        !Bind(this)) {
        return false;
    }
    const unsigned sw = GlAccess::Width(source), sh = GlAccess::Height(source);
    const unsigned dw = GlAccess::Width(dest), dh = GlAccess::Height(dest);
    const Rect from =
        sourceRect ? *sourceRect : Rect{0, 0, static_cast<int32_t>(sw), static_cast<int32_t>(sh)};
    const Rect to =
        destRect ? *destRect : Rect{0, 0, static_cast<int32_t>(dw), static_cast<int32_t>(dh)};
    if (!InsideSurface(from, sw, sh) || !InsideSurface(to, dw, dh)) {
        return false;
    }
    State* s = state_;
    // One framebuffer is for reading and one for drawing, made on first use and given new
    // attachments for each copy.
    if (s->blitFbos[0] == 0) {
        glGenFramebuffers(2, s->blitFbos);
    }
    const Attachment read = GlAccess::AttachmentOf(source);
    const Attachment draw = GlAccess::AttachmentOf(dest);
    BindBlitAttachment(GL_READ_FRAMEBUFFER, s->blitFbos[0], read);
    // The window's framebuffer has no colour attachment 0 and an off-screen one has no back
    // buffer, so the buffer is chosen by kind.
    glReadBuffer(read.window ? GL_BACK : GL_COLOR_ATTACHMENT0);
    BindBlitAttachment(GL_DRAW_FRAMEBUFFER, s->blitFbos[1], draw);
    glDrawBuffer(draw.window ? GL_BACK : GL_COLOR_ATTACHMENT0);
    // A scissor left on by an earlier draw would cut the destination. The cache is told, so the
    // next draw can enable it again.
    if (s->applied.scissor) {
        glDisable(GL_SCISSOR_TEST);
        s->applied.scissor = false;
    }
    GLint a[4], b[4];
    BlitCorners(from, sh, read.window, a);
    BlitCorners(to, dh, draw.window, b);
    // Takes out an error left by an earlier call so that it is not blamed on the blit.
    glGetError();
    glBlitFramebuffer(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], GL_COLOR_BUFFER_BIT,
                      filter == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    const bool ok = glGetError() == GL_NO_ERROR;
    // Nothing stays attached, so released surfaces are not kept alive here.
    const Attachment none;
    if (!read.window) {
        BindBlitAttachment(GL_READ_FRAMEBUFFER, s->blitFbos[0], none);
    }
    if (!draw.window) {
        BindBlitAttachment(GL_DRAW_FRAMEBUFFER, s->blitFbos[1], none);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    s->applied.drawFbo = UINT32_MAX;  // the next draw binds its own framebuffer again
    return ok;
}

// Scenes only set a flag and send nothing to GL. The flag makes unpaired calls fail: a second
// BeginScene before EndScene, or an EndScene without a beginning.
bool Device::BeginScene() {
    if (state_->inScene) {
        return false;
    }
    state_->inScene = true;
    return true;
}

bool Device::EndScene() {
    if (!state_->inScene) {
        return false;
    }
    state_->inScene = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool Device::SetStreamSource(unsigned stream, VertexBuffer* buffer, unsigned offsetInBytes,
                             unsigned stride) {
    // Only stream 0 exists. A null buffer is accepted and unbinds the stream, after which
    // DrawPrimitive fails until another is set.
    if (stream != 0 || (buffer && buffer->device_ != this)) {
        return false;
    }
    // The buffer is held without a reference. Offset and stride are not checked here but at the
    // draw, when the vertex format is known too.
    state_->stream = buffer;
    state_->streamOffset = offsetInBytes;
    state_->streamStride = stride;
    return true;
}

bool Device::SetFVF(Dword fvf) {
    VertexLayout layout;
    // The layout is worked out only to test the format and then dropped; each draw derives it
    // again from the stored word. A refused format leaves the previous one in force.
    if (!DescribeFvf(fvf, &layout)) {
        return false;
    }
    state_->fvf = fvf;
    return true;
}

bool Device::DrawPrimitive(PrimitiveType type, unsigned startVertex, unsigned primitiveCount) {
    State* s = state_;
    VertexLayout layout;
    GLsizei vertices = 0;
    const GLenum mode = GlPrimitive(type, primitiveCount, &vertices);
    // The primitive count needs its own test because a strip of 0 primitives still works out to 1
    // or 2 vertices. The stride may exceed the layout, which leaves padding between vertices, but
    // may not be smaller.
    if (s->stream == nullptr || s->stream->locked_ || vertices == 0 || primitiveCount == 0 ||
        !DescribeFvf(s->fvf, &layout) || s->streamStride < layout.size) {
        return false;
    }
    // The byte just behind the last vertex read, in 64 bits so that large indices do not wrap. The
    // last vertex needs only its layout, not a full stride: start 4, 6 vertices, stride 32 and
    // layout 28 end at 9 * 32 + 28 = 316 from offset 0.
    const uint64_t end =
        s->streamOffset +
        (static_cast<uint64_t>(startVertex) + static_cast<uint64_t>(vertices) - 1) *
            s->streamStride +
        layout.size;
    // The range is checked before any GL work, so a draw reaching past the buffer changes no
    // state.
    if (end > s->stream->length_ || !Bind(this) || !PrepareDraw(s)) {
        return false;
    }
    // The stream offset goes into the attribute pointers, leaving the start vertex to
    // glDrawArrays.
    ApplyVertexInput(s, s->stream->glName_, s->streamOffset, s->streamStride, s->fvf, layout);
    glDrawArrays(mode, static_cast<GLint>(startVertex), vertices);
    return true;
}

bool Device::DrawPrimitiveUP(PrimitiveType type, unsigned primitiveCount, const void* vertexData,
                             unsigned stride) {
    State* s = state_;
    VertexLayout layout;
    GLsizei vertices = 0;
    const GLenum mode = GlPrimitive(type, primitiveCount, &vertices);
    if (vertexData == nullptr || vertices == 0 || primitiveCount == 0 ||
        !DescribeFvf(s->fvf, &layout) || stride < layout.size) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(vertices) * stride;
    // One draw has to fit the ring in a single piece; larger data is refused, not split.
    if (bytes > kUpBufferSize || !Bind(this) || !PrepareDraw(s)) {
        return false;
    }
    // A ring: data goes after what earlier draws still read; when it is full, the buffer is
    // orphaned and filling starts again at 0.
    if (s->applied.arrayBuffer != s->upBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, s->upBuffer);
        s->applied.arrayBuffer = s->upBuffer;
    }
    // Unsynchronized mapping skips waiting for the graphics processor. That holds only because the
    // range lies behind everything written since the buffer was last orphaned.
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    if (s->upOffset + bytes > kUpBufferSize) {
        s->upOffset = 0;
        // Starting over reuses offsets that earlier draws may still be reading, so the whole
        // buffer is invalidated: GL can supply fresh storage while those draws finish with the
        // old, and the unsynchronized flag is dropped.
        access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    }
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(s->upOffset),
                                    static_cast<GLsizeiptr>(bytes), access);
    if (target == nullptr) {
        return false;
    }
    std::memcpy(target, vertexData, bytes);
    // The buffer must be unmapped before the draw, as GL refuses to draw from a buffer mapped this
    // way.
    glUnmapBuffer(GL_ARRAY_BUFFER);
    ApplyVertexInput(s, s->upBuffer, s->upOffset, stride, s->fvf, layout);
    // Starts at vertex 0 because the ring offset is already part of the attribute pointers.
    glDrawArrays(mode, 0, vertices);
    // Keep later data aligned for the float attributes.
    s->upOffset += (bytes + 15) & ~static_cast<size_t>(15);
    return true;
}
}  // namespace gfx
