// Pixels between surfaces and memory: the back buffer and colour surfaces read back (tests,
// loaders, the kept picture background) and rows of texture levels written.

#include <algorithm>
#include <vector>

#include "gfx/device.h"
#include "gfx/gl_internal.h"

namespace gfx {

using namespace device_internal;

namespace {

// Reads `w` x `h` RGBA pixels of `a` (a window framebuffer, a renderbuffer or a texture level)
// into `out`, row 0 at the top whatever the storage.
bool ReadAttachment(const Attachment& a, unsigned w, unsigned h, GLenum format, GLenum type,
                    size_t pixelBytes, void* out, unsigned pitch = 0, unsigned top = 0) {
    glGetError();
    GLuint fbo = 0;
    if (a.window) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    } else {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        if (a.renderbuffer) {
            glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      a.renderbuffer);
        } else {
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, a.target, a.texture,
                                   a.level);
        }
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    const size_t row = pitch != 0 ? pitch : static_cast<size_t>(w) * pixelBytes;
    if (pitch != 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / pixelBytes));
    }
    glReadPixels(0, static_cast<GLint>(top), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                 format, type, out);
    if (pitch != 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (fbo) {
        glDeleteFramebuffers(1, &fbo);
    }
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    if (a.window) {
        // The window keeps its bottom row first.
        auto* bytes = static_cast<uint8_t*>(out);
        for (unsigned y = 0; y < h / 2; ++y) {
            std::swap_ranges(bytes + y * row, bytes + y * row + static_cast<size_t>(w) * pixelBytes,
                             bytes + (h - 1 - y) * row);
        }
    }
    return true;
}

// The pixel format that takes `surface`'s colour to and from RGBA bytes: BGRA where the
// surface keeps red and blue swapped.
GLenum ColourOrder(const Device::State* s, const Surface* surface) {
    return SwapsRedBlue(s, surface) ? GL_BGRA : GL_RGBA;
}

}  // namespace

bool Device::ReadBackBuffer(std::vector<uint8_t>* rgba, unsigned* width, unsigned* height) {
    if (rgba == nullptr || !Bind(this)) {
        return false;
    }
    State* s = state_;
    rgba->resize(static_cast<size_t>(s->width) * s->height * 4);
    if (width)
        *width = s->width;
    if (height)
        *height = s->height;
    return ReadAttachment(GlAccess::AttachmentOf(s->backBuffer), s->width, s->height,
                          ColourOrder(s, s->backBuffer), GL_UNSIGNED_BYTE, 4, rgba->data());
}

bool ReadSurfacePixels(Device* device, Surface* surface, std::vector<float>* rgba);

bool Device::ReadSurface(Surface* surface, std::vector<float>* rgba) {
    return ReadSurfacePixels(this, surface, rgba);
}

bool ReadSurfacePixels(Device* device, Surface* surface, std::vector<float>* rgba) {
    if (surface == nullptr || rgba == nullptr || surface->GetDeviceNoRef() != device ||
        GlAccess::IsDepth(surface) || !Bind(device)) {
        return false;
    }
    const unsigned w = GlAccess::Width(surface), h = GlAccess::Height(surface);
    rgba->resize(static_cast<size_t>(w) * h * 4);
    if (!ReadAttachment(GlAccess::AttachmentOf(surface), w, h,
                        ColourOrder(GlAccess::StateOf(device), surface), GL_FLOAT, 16,
                        rgba->data())) {
        return false;
    }
    // Single-channel formats read as (r, 1, 1, 1), as when sampled.
    const GlFormat* format = FindGlFormat(GlAccess::FormatOf(surface));
    if (format && format->singleChannel) {
        for (size_t i = 0; i < rgba->size(); i += 4) {
            (*rgba)[i + 1] = (*rgba)[i + 2] = 1.0f;
        }
    }
    return true;
}

bool Device::ReadSurfaceBytes(Surface* surface, void* rgba, unsigned pitch) {
    if (surface == nullptr || rgba == nullptr || surface->GetDeviceNoRef() != this ||
        GlAccess::IsDepth(surface) || GlAccess::FormatOf(surface) != FMT_A8R8G8B8 ||
        pitch < GlAccess::Width(surface) * 4 || pitch % 4 != 0 || !Bind(this)) {
        return false;
    }
    return ReadAttachment(GlAccess::AttachmentOf(surface), GlAccess::Width(surface),
                          GlAccess::Height(surface), ColourOrder(state_, surface), GL_UNSIGNED_BYTE,
                          4, rgba, pitch);
}

// Whether rows `top` to `top + rows - 1` of `surface` can be moved as bytes R, G, B, A with
// rows `pitch` bytes apart: an FMT_A8R8G8B8 level of a 2-D texture of `device` (which keeps
// its top row first, as the rows are numbered here). Binds the device's context.
static bool TextureRowsMovable(Device* device, Surface* surface, unsigned top, unsigned rows,
                               const void* rgba, unsigned pitch) {
    if (surface == nullptr || rgba == nullptr || surface->GetDeviceNoRef() != device) {
        return false;
    }
    const Attachment a = GlAccess::AttachmentOf(surface);
    const unsigned w = GlAccess::Width(surface), h = GlAccess::Height(surface);
    return a.texture != 0 && a.target == GL_TEXTURE_2D &&
           GlAccess::FormatOf(surface) == FMT_A8R8G8B8 && rows != 0 && top < h && rows <= h - top &&
           pitch >= w * 4 && pitch % 4 == 0 && Bind(device);
}

bool Device::ReadSurfaceRows(Surface* surface, unsigned top, unsigned rows, void* rgba,
                             unsigned pitch) {
    if (!TextureRowsMovable(this, surface, top, rows, rgba, pitch)) {
        return false;
    }
    return ReadAttachment(GlAccess::AttachmentOf(surface), GlAccess::Width(surface), rows,
                          ColourOrder(state_, surface), GL_UNSIGNED_BYTE, 4, rgba, pitch, top);
}

bool Device::WriteSurfaceRows(Surface* surface, unsigned top, unsigned rows, const void* rgba,
                              unsigned pitch) {
    if (!TextureRowsMovable(this, surface, top, rows, rgba, pitch)) {
        return false;
    }
    const Attachment a = GlAccess::AttachmentOf(surface);
    const unsigned w = GlAccess::Width(surface);
    glGetError();
    BindTextureForUpdate(state_, GL_TEXTURE_2D, a.texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
    glTexSubImage2D(GL_TEXTURE_2D, a.level, 0, static_cast<GLint>(top), static_cast<GLsizei>(w),
                    static_cast<GLsizei>(rows), ColourOrder(state_, surface), GL_UNSIGNED_BYTE,
                    rgba);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace gfx
