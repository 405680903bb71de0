// Resources a device makes (textures, vertex buffers, depth buffers), and what it forgets
// when one of them goes.

#include <algorithm>

#include "gfx/device.h"
#include "gfx/gl_internal.h"

namespace gfx {

namespace device_internal {

// Clears the device's pointers to the texture whatever `current` says, since they would dangle.
// The rest needs the device's context to be current, because glDeleteFramebuffers acts on
// whichever context is.
void ForgetTexture(Device* device, const BaseTexture* texture, bool current) {
    Device::State* s = device->InternalState();
    for (auto& bound : s->textures) {
        if (bound == texture) {
            bound = nullptr;
        }
    }
    // A name of 0 must stop here: the search below would match every attachment that has no
    // texture.
    const GLuint name = GlAccess::Name(texture);
    if (name == 0 || !current) {
        return;
    }
    // Deleting a texture unbinds it from the units of the current context.
    for (unsigned unit = 0; unit < kMaxStages; ++unit) {
        // A stale entry would make a later texture given the same name look already bound.
        if (s->applied.textures[unit] == name) {
            s->applied.textures[unit] = 0;
        }
    }
    // Framebuffers that name it would meet a reused name later: drop them.
    for (auto& entry : s->fbos) {
        if (entry.fbo == 0) {
            continue;
        }
        bool uses = false;
        for (const Attachment& a : entry.key.color) {
            uses = uses || a.texture == name;
        }
        if (uses) {
            // Deleting the bound framebuffer makes GL fall back to 0, so the record is set to a
            // value that matches no real framebuffer, not even the window's 0.
            if (s->applied.drawFbo == entry.fbo) {
                s->applied.drawFbo = UINT32_MAX;
            }
            glDeleteFramebuffers(1, &entry.fbo);
            // An entry with fbo 0 is a free slot, which the loops over this table skip.
            entry = Device::State::FboEntry{};
        }
    }
}

// Takes the surface out of the device's targets. Slot 0 falls back to the back buffer, so colour
// output still has somewhere to go; the other slots and the depth slot become empty.
void ForgetSurface(Device* device, const Surface* surface, bool current) {
    Device::State* s = device->InternalState();
    bool changed = false;
    for (unsigned i = 0; i < kMaxRenderTargets; ++i) {
        if (s->renderTargets[i] == surface) {
            s->renderTargets[i] = i == 0 ? s->backBuffer : nullptr;
            changed = true;
        }
    }
    if (s->depthStencil == surface) {
        s->depthStencil = nullptr;
        changed = true;
    }
    const GLuint rb = GlAccess::Renderbuffer(surface);
    // Cached framebuffers are searched only for a depth attachment. A surface without a
    // renderbuffer has nothing to find, and the back buffer and automatic depth buffer are passed
    // over.
    if (current && rb != 0 && !GlAccess::IsBackBuffer(surface) && surface != s->autoDepth) {
        for (auto& entry : s->fbos) {
            if (entry.fbo != 0 && entry.key.depth.renderbuffer == rb) {
                if (s->applied.drawFbo == entry.fbo) {
                    s->applied.drawFbo = UINT32_MAX;
                }
                glDeleteFramebuffers(1, &entry.fbo);
                entry = Device::State::FboEntry{};
            }
        }
    }
    // The targets now differ from what was last bound, even if no cached framebuffer was deleted.
    if (changed) {
        s->applied.drawFbo = UINT32_MAX;
    }
}

// Only edits the device's records and makes no GL call, so unlike the two functions above it needs
// no `current` flag.
void ForgetVertexBuffer(Device* device, const VertexBuffer* buffer) {
    Device::State* s = device->InternalState();
    if (s->stream == buffer) {
        s->stream = nullptr;
    }
    const GLuint name = GlAccess::Name(buffer);
    if (s->applied.arrayBuffer == name) {
        s->applied.arrayBuffer = 0;
    }
    // Attribute pointers remember the buffer they were set with, so the recorded vertex format is
    // made invalid too. Otherwise a new buffer with the same name and format would seem already
    // set up.
    if (s->applied.attribBuffer == name) {
        s->applied.attribBuffer = 0;
        s->applied.attribFvf = 0xFFFFFFFF;
    }
}

}  // namespace device_internal

using namespace device_internal;

// ---------------------------------------------------------------------------------------------
// Resources

bool Device::CreateTexture(unsigned width, unsigned height, unsigned levels, Dword usage,
                           Format format, Pool pool, Texture** texture, void* sharedHandle) {
    if (texture == nullptr) {
        return false;
    }
    *texture = nullptr;
    // Everything up to Bind is checked without touching GL, and the output is already null, so a
    // refused call leaves no trace but that null.
    const GlFormat* gl = FindGlFormat(format);
    const Dword knownUsage = USAGE_RENDERTARGET | USAGE_DYNAMIC | USAGE_WRITEONLY;
    if (gl == nullptr || sharedHandle != nullptr || (usage & ~knownUsage) != 0) {
        return false;
    }
    if ((usage & USAGE_RENDERTARGET) && (usage & USAGE_DYNAMIC)) {
        return false;
    }
    if ((usage & (USAGE_RENDERTARGET | USAGE_DYNAMIC)) && pool != POOL_DEFAULT) {
        return false;
    }
    // Only render targets are refused; an FMT_R16F texture that is merely sampled can still be
    // made under this limit.
    if ((usage & USAGE_RENDERTARGET) && format == FMT_R16F && GetCapLimits().noR16FRenderTarget) {
        return false;
    }
    const unsigned maxSize = static_cast<unsigned>(state_->maxTextureSize);
    if (width == 0 || height == 0 || width > maxSize || height > maxSize) {
        return false;
    }
    // Counts the levels down to 1x1 from the longer side. For 256x64, 256 >> 8 is 1 and 256 >> 9
    // is 0, so the chain is 9. Asking for 0 levels means the full chain, and asking for more than
    // it fails.
    unsigned chain = 1;
    while ((std::max(width, height) >> chain) > 0) {
        ++chain;
    }
    if (levels == 0) {
        levels = chain;
    }
    if (levels > chain || !Bind(this)) {
        return false;
    }
    Texture* made = GlAccess::NewTexture(this, width, height, levels, usage, format);
    GLuint name = 0;
    // Clears an earlier pending error so that the check at the end does not blame this texture for
    // it.
    glGetError();
    glGenTextures(1, &name);
    // The object owns the name before anything can fail, so the error path only has to release the
    // object.
    GlAccess::SetName(made, name);
    BindTextureForUpdate(state_, GL_TEXTURE_2D, name);
    // GL's default maximum level is far higher, and a texture with a shorter chain would count as
    // incomplete under mipmap filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // A one-channel format would otherwise sample green and blue as 0 instead of 1.
    if (gl->singleChannel) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    }
    if (state_->swapRedBlue && (usage & USAGE_RENDERTARGET) &&
        (format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8)) {
        // Drawn with red and blue swapped (Device::State::swapRedBlue): sampled the right way.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    }
    // The shorter side reaches 0 first and is held at 1: level 7 of 256x64 is 2x1. Null data
    // reserves storage only, so the contents are undefined until written.
    for (unsigned level = 0; level < levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level),
                     static_cast<GLint>(gl->internalFormat),
                     static_cast<GLsizei>(std::max(1u, width >> level)),
                     static_cast<GLsizei>(std::max(1u, height >> level)), 0, gl->uploadFormat,
                     gl->uploadType, nullptr);
    }
    if (glGetError() != GL_NO_ERROR) {
        made->Release();
        return false;
    }
    *texture = made;
    return true;
}

// Follows the same steps as CreateTexture, but accepts no usage flags at all and ignores the pool.
bool Device::CreateCubeTexture(unsigned edgeLength, unsigned levels, Dword usage, Format format,
                               Pool, CubeTexture** texture, void* sharedHandle) {
    if (texture == nullptr) {
        return false;
    }
    *texture = nullptr;
    const GlFormat* gl = FindGlFormat(format);
    const unsigned maxSize = static_cast<unsigned>(state_->maxTextureSize);
    if (gl == nullptr || sharedHandle != nullptr || usage != 0 || edgeLength == 0 ||
        edgeLength > maxSize) {
        return false;
    }
    unsigned chain = 1;
    while ((edgeLength >> chain) > 0) {
        ++chain;
    }
    if (levels == 0) {
        levels = chain;
    }
    if (levels > chain || !Bind(this)) {
        return false;
    }
    CubeTexture* made = GlAccess::NewCubeTexture(this, edgeLength, levels, format);
    GLuint name = 0;
    glGetError();
    glGenTextures(1, &name);
    GlAccess::SetName(made, name);
    BindTextureForUpdate(state_, GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (gl->singleChannel) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    }
    // The six face targets are consecutive values starting at positive X. All faces need the same
    // sizes and format at each level, or the cube map is incomplete.
    for (unsigned face = 0; face < 6; ++face) {
        for (unsigned level = 0; level < levels; ++level) {
            const GLsizei size = static_cast<GLsizei>(std::max(1u, edgeLength >> level));
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level),
                         static_cast<GLint>(gl->internalFormat), size, size, 0, gl->uploadFormat,
                         gl->uploadType, nullptr);
        }
    }
    if (glGetError() != GL_NO_ERROR) {
        made->Release();
        return false;
    }
    *texture = made;
    return true;
}

bool Device::CreateVertexBuffer(unsigned length, Dword usage, Dword fvf, Pool pool,
                                VertexBuffer** buffer, void* sharedHandle) {
    if (buffer == nullptr) {
        return false;
    }
    *buffer = nullptr;
    VertexLayout layout;
    // An fvf of 0 is accepted without a layout; any other must be one DescribeFvf understands. The
    // layout itself is not kept, as the call serves only as a check.
    if (length == 0 || sharedHandle != nullptr || pool != POOL_DEFAULT ||
        (fvf != 0 && !DescribeFvf(fvf, &layout)) || !Bind(this)) {
        return false;
    }
    VertexBuffer* made = GlAccess::NewVertexBuffer(this, length, usage, fvf);
    GLuint name = 0;
    glGetError();
    glGenBuffers(1, &name);
    made->glName_ = name;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // The buffer was bound directly, so the record has to follow or later code would trust an
    // outdated binding.
    state_->applied.arrayBuffer = name;
    // Allocates without filling. The usage flag only picks the hint to the driver; both kinds can
    // be written later.
    glBufferData(GL_ARRAY_BUFFER, length, nullptr,
                 (usage & USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        made->Release();
        return false;
    }
    *buffer = made;
    return true;
}

// Only FMT_D16 is supported, and the unnamed arguments are ignored, so the storage is always
// single-sampled. The size is held to the texture limit.
bool Device::CreateDepthStencilSurface(unsigned width, unsigned height, Format format, Dword, Dword,
                                       bool, Surface** surface, void* sharedHandle) {
    if (surface == nullptr) {
        return false;
    }
    *surface = nullptr;
    const unsigned maxSize = static_cast<unsigned>(state_->maxTextureSize);
    if (format != FMT_D16 || sharedHandle != nullptr || width == 0 || height == 0 ||
        width > maxSize || height > maxSize || !Bind(this)) {
        return false;
    }
    Surface* made = GlAccess::NewSurface(this, Surface::Kind::DepthBuffer, nullptr, 0, 0, width,
                                         height, FMT_D16, USAGE_DEPTHSTENCIL, nullptr);
    GLuint rb = 0;
    glGetError();
    glGenRenderbuffers(1, &rb);
    GlAccess::SetRenderbuffer(made, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    // Restores the empty binding, as no record of the bound renderbuffer is updated here.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        made->Release();
        return false;
    }
    *surface = made;
    return true;
}
}  // namespace gfx
