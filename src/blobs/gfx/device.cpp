/*
 * Implements a Direct3D-style device on OpenGL and EGL. The state setters make no GL calls: they
 * record the caller's wishes in Device::State, and a draw or clear later compares them with
 * `applied`, the record of what GL was last told, and sends the difference. A draw binds the
 * context, then settles framebuffer, render states, samplers, textures, program and vertex input;
 * the framebuffer goes first because it decides `flipped`, `depthBound` and the viewport size used
 * by later steps. Code that changes GL directly must update `applied` too, or a later draw skips a
 * call it needs.
 */
#include "blobs/gfx/device.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "blobs/gfx/direct3d.h"
#include "blobs/gfx/gl_internal.h"
#include "blobs/gfx/shader_prelude.h"
#include "blobs/gfx/shm_present.h"

namespace gfx {

// ---------------------------------------------------------------------------------------------
// Formats and debug output

const GlFormat* FindGlFormat(Format format) {
    // Columns after the format: GL's internal format, layout and type of uploaded data, bytes per
    // pixel, single channel or not. GL_BGRA with bytes fits A8R8G8B8 because 0xAARRGGBB lies in
    // little-endian memory as B, G, R, A. X8R8G8B8 is stored as GL_RGB8, so its spare byte is
    // dropped and alpha samples as 1.
    static const GlFormat table[] = {
        {FMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false},
        {FMT_X8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false},
        {FMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
        {FMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, true},
        {FMT_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, true},
        {FMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false},
        {FMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false},
    };
    for (const GlFormat& entry : table) {
        if (entry.format == format) {
            return &entry;
        }
    }
    // Null marks a format this layer can't store; the texture creators turn it into a failed call.
    return nullptr;
}

// Works as printf does, so the arguments must match `format`, and no line end is added.
void DebugOutput(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Which device's context is current on this thread. A thread that ends gives its context up,
// so the thread that joins it can take the context over.

struct ThreadBinding {
    // The device whose context is current on this thread, or null. Bind only compares the address
    // and so makes no EGL call when it matches.
    Device* device = nullptr;
    // A copy, so the destructor can let go of the context without reading through `device`.
    EGLDisplay display = EGL_NO_DISPLAY;
    // Runs at thread exit for `threadBinding`, and also for the empty temporaries assigned to it;
    // those have no device, so they leave EGL alone.
    ~ThreadBinding() {
        if (device) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglReleaseThread();
        }
    }
};
// One per thread and empty at first, so the first Bind on a new thread goes to EGL.
thread_local ThreadBinding threadBinding;

// Values without a case, CMP_ALWAYS among them, let every fragment pass.
GLenum GlCompare(Dword value) {
    switch (value) {
        case CMP_NEVER:
            return GL_NEVER;
        case CMP_LESS:
            return GL_LESS;
        case CMP_EQUAL:
            return GL_EQUAL;
        case CMP_LESSEQUAL:
            return GL_LEQUAL;
        case CMP_GREATER:
            return GL_GREATER;
        case CMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case CMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// A factor without a case becomes GL_ONE for source and destination alike, so an unlisted
// destination factor adds to the target instead of replacing it.
GLenum GlBlend(Dword value) {
    switch (value) {
        case BLEND_ZERO:
            return GL_ZERO;
        case BLEND_ONE:
            return GL_ONE;
        case BLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case BLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case BLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case BLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case BLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case BLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

// Anything but the four listed operations, BLENDOP_ADD included, adds.
GLenum GlBlendOp(Dword value) {
    switch (value) {
        case BLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case BLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BLENDOP_MIN:
            return GL_MIN;
        case BLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// Only mirror and clamp have their own mapping; every other address mode repeats.
GLenum GlWrap(Dword value) {
    switch (value) {
        case TADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case TADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        default:
            return GL_REPEAT;
    }
}

// Turns a primitive count into the vertex count that glDrawArrays takes: two triangles need 6
// vertices as a list but 4 as a strip or fan. A type without a case gives 0 vertices and GL_NONE,
// which both draw calls refuse.
GLenum GlPrimitive(PrimitiveType type, unsigned count, GLsizei* vertices) {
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

// Layout of a pre-transformed vertex format: offsets of its elements, or false when the
// format is not one this layer draws.
struct VertexLayout {
    // Bytes of one vertex, and so the smallest stride the draw calls accept.
    unsigned size = 0;
    // Byte offset of the packed colour; -1 when the format has none, in which case the attribute
    // reads constant white.
    int diffuseOffset = -1;
    unsigned texCount = 0;
    // Byte offset of each coordinate set from the start of the vertex.
    unsigned texOffset[8] = {};
    // Number of floats in each coordinate set, 1 to 4.
    unsigned texSize[8] = {};
};

// Walks the elements in their fixed order (position, colour, coordinate sets) and adds up their
// sizes. With a colour and one set of two floats, the position takes bytes 0 to 15, the colour
// starts at 16, the coordinates at 20, and the size is 28.
bool DescribeFvf(Dword fvf, VertexLayout* layout) {
    // The upper 16 bits hold two size bits for each of eight coordinate sets. A bit outside this
    // mask would mean an element whose place in the vertex isn't computed here, so such formats
    // are refused.
    const Dword known = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEXCOUNT_MASK | 0xFFFF0000u;
    if ((fvf & 0x00E) != FVF_XYZRHW || (fvf & ~known) != 0) {
        return false;
    }
    *layout = VertexLayout{};
    // The position is four floats, x, y, z and the reciprocal w.
    unsigned offset = 16;
    if (fvf & FVF_DIFFUSE) {
        layout->diffuseOffset = static_cast<int>(offset);
        offset += 4;
    }
    layout->texCount = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    // The layout arrays and the size bits have room for eight sets, so this has to be checked
    // before the loop writes to them.
    if (layout->texCount > 8) {
        return false;
    }
    for (unsigned i = 0; i < layout->texCount; ++i) {
        // The size code isn't the count itself: code 0 means two floats, 1 three, 2 four and 3
        // one. A format that sets no size bits therefore has 2-D coordinates.
        static const unsigned sizes[4] = {2, 3, 4, 1};
        layout->texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        layout->texOffset[i] = offset;
        offset += layout->texSize[i] * 4;
    }
    layout->size = offset;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internals shared with resources and effects

namespace device_internal {

// Makes the device's context current on the calling thread; methods that issue GL calls go through
// here first. It fails for a null device, or when EGL refuses, for instance because the context is
// still current on another thread.
bool Bind(Device* device) {
    if (device == nullptr) {
        return false;
    }
    if (threadBinding.device == device) {
        return true;
    }
    Device::State* s = device->InternalState();
    // The same surface serves drawing and reading. It can be EGL_NO_SURFACE, and the context is
    // then current without a window.
    if (!eglMakeCurrent(s->egl, s->windowSurface, s->windowSurface, s->context)) {
        return false;
    }
    // Recorded only after success. A refused eglMakeCurrent leaves the previous context current,
    // and the old entry still describes that.
    threadBinding.device = device;
    threadBinding.display = s->egl;
    return true;
}

// Skips the call when the program is already in use. That holds only while every program change
// passes through here.
void UseProgram(Device::State* s, GLuint program) {
    if (s->applied.program != program) {
        glUseProgram(program);
        s->applied.program = program;
    }
}

// Binds a texture so that glTexImage2D and similar calls act on it. The upload unit stays the
// active one afterwards, so code that binds for drawing has to select its own unit, as BindUnit
// does.
void BindTextureForUpdate(Device::State* s, GLenum target, GLuint name) {
    // Updates go through the last unit so that the units drawing reads keep their bindings.
    constexpr unsigned unit = kMaxStages - 1;
    glActiveTexture(GL_TEXTURE0 + unit);
    // A GL unit has a separate binding for each target, but `applied` keeps one target per unit.
    // Clearing the old target keeps the two in step when, say, a cube upload follows a 2-D one.
    if (s->applied.textureTargets[unit] != 0 && s->applied.textureTargets[unit] != target) {
        glBindTexture(s->applied.textureTargets[unit], 0);
    }
    glBindTexture(target, name);
    s->applied.textures[unit] = name;
    s->applied.textureTargets[unit] = target;
}

namespace {
// On failure the shader object is already deleted and `*shader` is 0, so the caller has nothing to
// free. The log is added to `errors` unless that is null.
bool CompileShader(GLenum type, const char* source, GLuint* shader, std::string* errors) {
    *shader = glCreateShader(type);
    glShaderSource(*shader, 1, &source, nullptr);
    glCompileShader(*shader);
    GLint ok = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (errors) {
            GLint length = 0;
            glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &length);
            // The reported length may be 0, so at least one character is reserved. Appending
            // through c_str() below stops at the terminator and leaves the padding out.
            std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetShaderInfoLog(*shader, length, nullptr, log.data());
            *errors += (type == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ");
            *errors += log.c_str();
        }
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}
}  // namespace

// Compiles both stages and links them. The caller owns the program and must delete it; on failure
// `*program` is 0 and no GL object is left behind. `errors` may be null.
bool BuildProgram(const char* vertexSource, const char* fragmentSource, GLuint* program,
                  std::string* errors) {
    *program = 0;
    GLuint vs = 0, fs = 0;
    if (!CompileShader(GL_VERTEX_SHADER, vertexSource, &vs, errors)) {
        return false;
    }
    if (!CompileShader(GL_FRAGMENT_SHADER, fragmentSource, &fs, errors)) {
        glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A linked program keeps its own executable, so the shader objects can go now, before the link
    // result is known, and both outcomes share this clean-up.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (errors) {
            GLint length = 0;
            glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
            std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetProgramInfoLog(p, length, nullptr, log.data());
            *errors += "link: ";
            *errors += log.c_str();
        }
        glDeleteProgram(p);
        return false;
    }
    *program = p;
    return true;
}

// Removes each trace of a texture that is about to go. `current` tells whether the device's
// context is current on this thread; without it only the stage pointers are cleared, as the rest
// is about names in that context.
void ForgetTexture(Device* device, const BaseTexture* texture, bool current) {
    Device::State* s = device->InternalState();
    // SetTexture stores plain pointers without taking a reference, so a stage left pointing here
    // would make the next draw read a destroyed object.
    for (auto& bound : s->textures) {
        if (bound == texture) {
            bound = nullptr;
        }
    }
    const GLuint name = GlAccess::Name(texture);
    if (name == 0 || !current) {
        return;
    }
    // Deleting a texture unbinds it from the units of the current context.
    for (unsigned unit = 0; unit < kMaxStages; ++unit) {
        // GL may give the same name to the next texture. A stale entry would make BindUnit believe
        // that one is already bound and skip the call.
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
        // Textures are attached only as colour; the depth attachment is made from a renderbuffer,
        // so the key's depth needs no look.
        for (const Attachment& a : entry.key.color) {
            uses = uses || a.texture == name;
        }
        if (uses) {
            if (s->applied.drawFbo == entry.fbo) {
                // UINT32_MAX stands for "framebuffer not known" and sends the next
                // ApplyFramebuffer back to its search. Deleting a bound framebuffer also makes GL
                // fall back to framebuffer 0.
                s->applied.drawFbo = UINT32_MAX;
            }
            glDeleteFramebuffers(1, &entry.fbo);
            // An `fbo` of 0 marks the slot as free for ApplyFramebuffer.
            entry = Device::State::FboEntry{};
        }
    }
}

// Takes a surface that is about to go out of the current targets and, if it is a separate depth
// buffer, out of the cached framebuffers.
void ForgetSurface(Device* device, const Surface* surface, bool current) {
    Device::State* s = device->InternalState();
    bool changed = false;
    for (unsigned i = 0; i < kMaxRenderTargets; ++i) {
        if (s->renderTargets[i] == surface) {
            // Target 0 falls back to the back buffer instead of null because ApplyFramebuffer
            // takes the viewport size from it. The other targets may be empty.
            s->renderTargets[i] = i == 0 ? s->backBuffer : nullptr;
            changed = true;
        }
    }
    if (s->depthStencil == surface) {
        s->depthStencil = nullptr;
        changed = true;
    }
    const GLuint rb = GlAccess::Renderbuffer(surface);
    // The device's own two buffers are left out: their renderbuffers live until DestroyGl, which
    // deletes the framebuffers naming them as well.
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
    if (changed) {
        // The target set is different now even if its old framebuffer still exists, so it has to
        // be looked up again.
        s->applied.drawFbo = UINT32_MAX;
    }
}

// The stream pointer holds no reference, and GL may reuse the buffer's name, so both the pointer
// and the cached bindings have to be cleared.
void ForgetVertexBuffer(Device* device, const VertexBuffer* buffer) {
    Device::State* s = device->InternalState();
    if (s->stream == buffer) {
        s->stream = nullptr;
    }
    const GLuint name = GlAccess::Name(buffer);
    if (s->applied.arrayBuffer == name) {
        s->applied.arrayBuffer = 0;
    }
    if (s->applied.attribBuffer == name) {
        s->applied.attribBuffer = 0;
        // No format accepted by DescribeFvf has this value, so the comparison in ApplyVertexInput
        // fails and the attributes are set again.
        s->applied.attribFvf = 0xFFFFFFFF;
    }
}

}  // namespace device_internal

using namespace device_internal;

// Describes a surface by its GL names instead of its address, which lets ApplyFramebuffer compare
// target sets. A null surface gives an empty attachment, and a surface that is neither a texture
// level nor backed by a renderbuffer stands for the window.
Attachment GlAccess::AttachmentOf(const Surface* surface) {
    Attachment a;
    if (surface == nullptr) {
        return a;
    }
    if (surface->kind_ == Surface::Kind::TextureLevel) {
        a.texture = surface->container_->glName_;
        a.level = static_cast<GLint>(surface->level_);
        // GL numbers the six cube faces consecutively, so the face index can be added to the first
        // one.
        a.target = surface->container_->GetType() == RTYPE_CUBETEXTURE
                       ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface->face_
                       : GL_TEXTURE_2D;
    } else if (surface->renderbuffer_ == 0) {
        a.window = true;  // the window's own colour or depth buffer
    } else {
        a.renderbuffer = surface->renderbuffer_;
    }
    return a;
}

// ---------------------------------------------------------------------------------------------
// Device creation and teardown

namespace {

// Fills in the states a new Direct3D device starts with. Nothing is sent to GL here; the dirty
// flags and `applied.valid` being false make the first draw do it.
void SetDefaultStates(Device::State* s, bool autoDepth) {
    // States not named below start at 0, which leaves alpha blending and separate alpha blending
    // off.
    std::fill(std::begin(s->renderStates), std::end(s->renderStates), 0u);
    s->renderStates[RS_ZENABLE] = autoDepth ? 1 : 0;
    s->renderStates[RS_ZWRITEENABLE] = 1;
    s->renderStates[RS_ZFUNC] = CMP_LESSEQUAL;
    s->renderStates[RS_SRCBLEND] = BLEND_ONE;
    s->renderStates[RS_DESTBLEND] = BLEND_ZERO;
    s->renderStates[RS_CULLMODE] = CULL_CCW;
    s->renderStates[RS_ALPHAFUNC] = CMP_ALWAYS;
    s->renderStates[RS_LIGHTING] = 1;
    // One bit for each of the four colour channels.
    s->renderStates[RS_COLORWRITEENABLE] = 0xF;
    s->renderStates[RS_BLENDOP] = BLENDOP_ADD;
    s->renderStates[RS_SRCBLENDALPHA] = BLEND_ONE;
    s->renderStates[RS_DESTBLENDALPHA] = BLEND_ZERO;
    s->renderStates[RS_BLENDOPALPHA] = BLENDOP_ADD;
    for (unsigned stage = 0; stage < kMaxStages; ++stage) {
        Dword* samp = s->samplerStates[stage];
        samp[SAMP_ADDRESSU] = samp[SAMP_ADDRESSV] = samp[SAMP_ADDRESSW] = TADDRESS_WRAP;
        samp[SAMP_MAGFILTER] = samp[SAMP_MINFILTER] = TEXF_POINT;
        samp[SAMP_MIPFILTER] = TEXF_NONE;
        s->samplerDirty[stage] = true;
        Dword* tss = s->stageStates[stage];
        // Only stage 0 combines anything. With the arguments below, the default picture is texture
        // colour times diffuse colour, with the texture's alpha.
        tss[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
        tss[TSS_COLORARG1] = TA_TEXTURE;
        // At stage 0 there is no earlier stage, so "current" means the diffuse colour;
        // FixedProgram treats it that way.
        tss[TSS_COLORARG2] = TA_CURRENT;
        tss[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        tss[TSS_ALPHAARG1] = TA_TEXTURE;
        tss[TSS_ALPHAARG2] = TA_CURRENT;
    }
    MatrixIdentity(&s->world);
    MatrixIdentity(&s->view);
    MatrixIdentity(&s->projection);
}

// Needs the device's context to be current. The checks matter because several objects are made
// only in some cases: the back buffer's renderbuffers without a window framebuffer, the depth
// shadow at its first use, and after a failed InitGl perhaps little at all.
void DestroyGl(Device::State* s) {
    for (auto& entry : s->fbos) {
        if (entry.fbo) {
            glDeleteFramebuffers(1, &entry.fbo);
        }
    }
    for (unsigned i = 0; i < s->fixedProgramCount; ++i) {
        glDeleteProgram(s->fixedPrograms[i].info.program);
    }
    if (s->presentFbo)
        glDeleteFramebuffers(1, &s->presentFbo);
    if (s->backColor)
        glDeleteRenderbuffers(1, &s->backColor);
    if (s->backDepth)
        glDeleteRenderbuffers(1, &s->backDepth);
    if (s->autoDepthShadow)
        glDeleteRenderbuffers(1, &s->autoDepthShadow);
    if (s->whiteTexture)
        glDeleteTextures(1, &s->whiteTexture);
    if (s->vao)
        glDeleteVertexArrays(1, &s->vao);
    if (s->upBuffer)
        glDeleteBuffers(1, &s->upBuffer);
    glDeleteSamplers(kMaxStages, s->samplers);
}

// The context is released first, since EGL puts off destroying one that is still current. The
// display itself stays open.
void DestroyContext(Device::State* s) {
    EGLDisplay egl = s->egl;
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Assigning doesn't run the old value's destructor, so the context had to be released by hand
    // above. Left unchanged, the entry would make Bind take a later device at the same address for
    // the current one.
    threadBinding = ThreadBinding{};
    eglDestroyContext(egl, s->context);
    if (s->windowSurface != EGL_NO_SURFACE) {
        eglDestroySurface(egl, s->windowSurface);
    }
}

// Makes the GL objects that live as long as the device. The context must be current, and `width`,
// `height` and `windowFramebuffer` must be set already.
bool InitGl(Device::State* s) {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s->maxTextureSize);

    // Without a window framebuffer the back buffer is a pair of renderbuffers of the same size as
    // the picture, stored with the top row first.
    if (!s->windowFramebuffer) {
        glGenRenderbuffers(1, &s->backColor);
        glBindRenderbuffer(GL_RENDERBUFFER, s->backColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(s->width),
                              static_cast<GLsizei>(s->height));
        glGenRenderbuffers(1, &s->backDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, s->backDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(s->width),
                              static_cast<GLsizei>(s->height));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &s->presentFbo);
        // This framebuffer carries only the back buffer's colour and is used for reading in
        // Present, so presenting doesn't disturb the framebuffer bound for drawing.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s->presentFbo);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  s->backColor);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }

    glGenVertexArrays(1, &s->vao);
    // Stays bound for good. The attribute settings live in this object, which is what allows
    // ApplyVertexInput to remember them from draw to draw.
    glBindVertexArray(s->vao);
    glGenBuffers(1, &s->upBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s->upBuffer);
    // Storage is reserved once without data; DrawPrimitiveUP then maps pieces of it.
    glBufferData(GL_ARRAY_BUFFER, kUpBufferSize, nullptr, GL_STREAM_DRAW);
    s->applied.arrayBuffer = s->upBuffer;
    // Attributes a vertex format leaves out read these values.
    glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);

    glGenSamplers(kMaxStages, s->samplers);
    for (unsigned unit = 0; unit < kMaxStages; ++unit) {
        // A bound sampler object overrides the texture's own filter and wrap settings. The units
        // keep these samplers, so ApplySamplers only has to change their parameters.
        glBindSampler(unit, s->samplers[unit]);
    }

    // A single white pixel, read when stage 0 has no 2-D texture: texture times diffuse then
    // leaves the diffuse colour as it is.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &s->whiteTexture);
    glActiveTexture(GL_TEXTURE0 + kMaxStages - 1);
    glBindTexture(GL_TEXTURE_2D, s->whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    // With no further level expected, the texture is complete even under a filter that uses mip
    // levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    s->applied.textures[kMaxStages - 1] = s->whiteTexture;
    s->applied.textureTargets[kMaxStages - 1] = GL_TEXTURE_2D;

    // Pre-transformed vertices are not clipped by depth.
    glEnable(GL_DEPTH_CLAMP);
    // Rows are packed without gaps. With GL's default alignment of 4, a row of three 2-byte pixels
    // would take 8 bytes instead of 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Tells ApplyRenderStates to send every state the first time instead of trusting the
    // remembered values.
    s->applied.valid = false;
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

// Takes over `state`, whose context must already be current on this thread: the binding is
// recorded below without a call to EGL. Returns null when the GL objects can't be made.
Device* MakeDevice(Direct3D* direct3d, Device::State* state) {
    auto* device = new Device(direct3d, state);
    threadBinding.device = device;
    threadBinding.display = state->egl;
    if (!InitGl(state)) {
        // Goes through Release because the device's destructor takes down the GL objects, the
        // context and the state together.
        device->Release();
        return nullptr;
    }
    state->backBuffer =
        GlAccess::NewSurface(device, Surface::Kind::BackBuffer, nullptr, 0, 0, state->width,
                             state->height, FMT_A8R8G8B8, USAGE_RENDERTARGET, device);
    // With a window framebuffer `backColor` is 0, and AttachmentOf reads a missing renderbuffer as
    // the window's own buffer. The depth surface below works the same way.
    GlAccess::SetRenderbuffer(state->backBuffer, state->backColor);
    state->autoDepth =
        GlAccess::NewSurface(device, Surface::Kind::DepthBuffer, nullptr, 0, 0, state->width,
                             state->height, FMT_D16, USAGE_DEPTHSTENCIL, device);
    GlAccess::SetRenderbuffer(state->autoDepth, state->backDepth);
    SetDefaultStates(state, true);
    state->renderTargets[0] = state->backBuffer;
    state->depthStencil = state->autoDepth;
    // No framebuffer has been chosen yet, so the first draw or clear looks one up and sets the
    // viewport.
    state->applied.drawFbo = UINT32_MAX;
    return device;
}

// The reference keeps the Direct3D object alive until the destructor gives it back.
Device::Device(Direct3D* direct3d, State* state) : direct3d_(direct3d), state_(state) {
    direct3d_->AddRef();
}

Device::~Device() {
    State* s = state_;
    // Deleting GL objects needs the context on this thread. Whether that works decides between the
    // two ways of taking it down below.
    const bool bound = Bind(this);
    // The back buffer surfaces count their references on the device, so none is held now.
    for (Surface** own : {&s->backBuffer, &s->autoDepth}) {
        if (*own) {
            GlAccess::Delete(*own);
            *own = nullptr;
        }
    }
    if (bound) {
        DestroyGl(s);
        DestroyContext(s);
    } else {
        // Still current on another thread: EGL frees it when that thread lets go.
        eglDestroyContext(s->egl, s->context);
        if (s->windowSurface != EGL_NO_SURFACE) {
            eglDestroySurface(s->egl, s->windowSurface);
        }
    }
    delete s->presenter;
    delete s;
    // Given back last, so the Direct3D object outlives the EGL calls above.
    direct3d_->Release();
}

bool Device::MakeCurrent() {
    return Bind(this);
}

// The first half of handing the context to another thread: the old thread calls this, and after
// that Bind can succeed on the new one. It does nothing on a thread where this device isn't
// current.
void Device::ReleaseCurrent() {
    if (threadBinding.device != this) {
        return;
    }
    // Submits the queued commands before another thread goes on with the context.
    glFlush();
    eglMakeCurrent(state_->egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    threadBinding = ThreadBinding{};
}

// ---------------------------------------------------------------------------------------------
// Queries

bool Device::GetDeviceCaps(Caps* caps) {
    if (!direct3d_->GetDeviceCaps(ADAPTER_DEFAULT, DEVTYPE_HAL, caps)) {
        return false;
    }
    // The adapter's general answer is replaced by the texture size GL reported for this context,
    // the same limit the creation calls check against.
    caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<Dword>(state_->maxTextureSize);
    return true;
}

bool Device::GetDirect3D(Direct3D** direct3d) {
    if (direct3d == nullptr) {
        return false;
    }
    // The caller receives a reference of its own and has to release it.
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return true;
}

bool Device::GetDisplayMode(unsigned swapChain, DisplayMode* mode) {
    return swapChain == 0 && direct3d_->GetAdapterDisplayMode(ADAPTER_DEFAULT, mode);
}

unsigned Device::GetBackBufferWidth() const {
    return state_->width;
}
unsigned Device::GetBackBufferHeight() const {
    return state_->height;
}

// ---------------------------------------------------------------------------------------------
// Resources

bool Device::CreateTexture(unsigned width, unsigned height, unsigned levels, Dword usage,
                           Format format, Pool pool, Texture** texture, void* sharedHandle) {
    if (texture == nullptr) {
        return false;
    }
    *texture = nullptr;
    // The caller's pointer was set to null first, so it is null after each failure from here on.
    const GlFormat* gl = FindGlFormat(format);
    const Dword knownUsage = USAGE_RENDERTARGET | USAGE_DYNAMIC | USAGE_WRITEONLY;
    if (gl == nullptr || sharedHandle != nullptr || (usage & ~knownUsage) != 0) {
        return false;
    }
    // As in Direct3D, a texture is either drawn to by the device or rewritten often by the
    // program, not both.
    if ((usage & USAGE_RENDERTARGET) && (usage & USAGE_DYNAMIC)) {
        return false;
    }
    // Both kinds must be in the default pool, as Direct3D demands.
    if ((usage & (USAGE_RENDERTARGET | USAGE_DYNAMIC)) && pool != POOL_DEFAULT) {
        return false;
    }
    // A switch in the capability limits can withhold this format as a target; the caller then sees
    // an ordinary refusal.
    if ((usage & USAGE_RENDERTARGET) && format == FMT_R16F && GetCapLimits().noR16FRenderTarget) {
        return false;
    }
    const unsigned maxSize = static_cast<unsigned>(state_->maxTextureSize);
    if (width == 0 || height == 0 || width > maxSize || height > maxSize) {
        return false;
    }
    // Counts the levels down to 1 x 1, led by the longer side: 5 x 3 halves to 2 and then 1, so
    // the full chain has 3 levels.
    unsigned chain = 1;
    while ((std::max(width, height) >> chain) > 0) {
        ++chain;
    }
    // A request for 0 levels means the whole chain.
    if (levels == 0) {
        levels = chain;
    }
    // Bind comes last, so bad arguments are turned down before the context is touched.
    if (levels > chain || !Bind(this)) {
        return false;
    }
    Texture* made = GlAccess::NewTexture(this, width, height, levels, usage, format);
    GLuint name = 0;
    // Takes an older error off GL's record, so that the check at the end is about this texture.
    glGetError();
    glGenTextures(1, &name);
    // The object gets the name at once, so on the failure path Release deals with an object that
    // already has its name.
    GlAccess::SetName(made, name);
    BindTextureForUpdate(state_, GL_TEXTURE_2D, name);
    // GL expects a full chain unless told where it ends. With fewer levels the texture would be
    // incomplete and unusable with mip filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // GL would return 0 for the missing green and blue. Direct3D gives 1, so a sample reads as (r,
    // 1, 1, 1).
    if (gl->singleChannel) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    }
    // Reserves each level without filling it, so the contents are undefined until written. Sides
    // halve but stay at least 1: 5 x 3, then 2 x 1, then 1 x 1.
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

// Follows the same steps as CreateTexture for six square faces. Any usage flag is refused, which
// rules out cube render targets, and the pool is ignored.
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
    // An edge of 64 gives 7 levels: 64, 32, 16, 8, 4, 2, 1.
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
    // A cube texture is complete only when all six faces have the same sizes and format, so each
    // face gets the whole chain.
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

// Only the default pool is accepted. `fvf` may be 0 for a buffer without a declared format; any
// other value must be one that DescribeFvf can lay out.
bool Device::CreateVertexBuffer(unsigned length, Dword usage, Dword fvf, Pool pool,
                                VertexBuffer** buffer, void* sharedHandle) {
    if (buffer == nullptr) {
        return false;
    }
    *buffer = nullptr;
    VertexLayout layout;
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
    // The buffer was bound directly, so the record has to follow; otherwise ApplyVertexInput might
    // take the earlier buffer as still bound.
    state_->applied.arrayBuffer = name;
    // The usage flag becomes a hint to the driver: a dynamic buffer is expected to be rewritten
    // often.
    glBufferData(GL_ARRAY_BUFFER, length, nullptr,
                 (usage & USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        made->Release();
        return false;
    }
    *buffer = made;
    return true;
}

// D16 is the only depth format offered. The unnamed parameters are ignored.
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
    // The storage matches FMT_D16, the format given to the surface above.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        made->Release();
        return false;
    }
    *surface = made;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Render targets

bool Device::GetRenderTarget(unsigned index, Surface** surface) {
    if (surface == nullptr) {
        return false;
    }
    *surface = nullptr;
    // An empty slot counts as a failure, so success means a surface with a reference the caller
    // must release.
    if (index >= kMaxRenderTargets || state_->renderTargets[index] == nullptr) {
        return false;
    }
    *surface = state_->renderTargets[index];
    (*surface)->AddRef();
    return true;
}

// Stores the pointer without a reference; ForgetSurface clears it when the surface goes. GL isn't
// touched until the next draw or clear. Target 0 can't be removed, only exchanged.
bool Device::SetRenderTarget(unsigned index, Surface* surface) {
    if (index >= kMaxRenderTargets || (index == 0 && surface == nullptr)) {
        return false;
    }
    if (surface) {
        SurfaceDesc desc;
        // A surface from another device would carry GL names that mean nothing in this context.
        if (surface->GetDeviceNoRef() != this || !surface->GetDesc(&desc) ||
            (desc.usage & USAGE_RENDERTARGET) == 0) {
            return false;
        }
    }
    if (state_->renderTargets[index] != surface) {
        state_->renderTargets[index] = surface;
        state_->applied.drawFbo = UINT32_MAX;  // the set changed: find its framebuffer
    } else if (index == 0) {
        state_->applied.viewportWidth = 0;  // the viewport is reset even for the same target
    }
    return true;
}

bool Device::GetBackBuffer(unsigned swapChain, unsigned index, Dword, Surface** surface) {
    if (surface == nullptr || swapChain != 0 || index != 0) {
        return false;
    }
    // Adds a reference for the caller, who has to release it.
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

// Null is allowed and takes the depth buffer away; ApplyRenderStates then keeps the depth test off
// whatever RS_ZENABLE says. Like the colour targets, the surface is held without a reference.
bool Device::SetDepthStencilSurface(Surface* surface) {
    if (surface && (surface->GetDeviceNoRef() != this || !GlAccess::IsDepth(surface))) {
        return false;
    }
    if (state_->depthStencil != surface) {
        state_->depthStencil = surface;
        state_->applied.drawFbo = UINT32_MAX;
    }
    return true;
}

namespace {

// Binds the framebuffer of the current render-target set and sets the viewport to target 0.
bool ApplyFramebuffer(Device::State* s) {
    // The usual case when neither the targets changed nor a viewport reset was asked for: the
    // framebuffer is still bound and nothing has to be done.
    if (s->applied.drawFbo != UINT32_MAX && s->applied.viewportWidth != 0) {
        return true;
    }
    FboKey key;
    unsigned drawBuffers = 0;
    for (unsigned i = 0; i < kMaxRenderTargets; ++i) {
        key.color[i] = GlAccess::AttachmentOf(s->renderTargets[i]);
        if (s->renderTargets[i]) {
            drawBuffers |= 1u << i;
        }
    }
    key.depth = GlAccess::AttachmentOf(s->depthStencil);
    // Kept in the state because ApplyRenderStates and Clear need to know whether there is a depth
    // buffer at all.
    s->depthBound = s->depthStencil != nullptr;
    const unsigned w = GlAccess::Width(s->renderTargets[0]);
    const unsigned h = GlAccess::Height(s->renderTargets[0]);

    if (key.color[0].window) {
        // The window's framebuffer takes no other targets and no other depth buffer.
        if (drawBuffers != 1 || (s->depthStencil && !key.depth.window)) {
            s->applied.drawFbo = UINT32_MAX;
            return false;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        s->applied.drawFbo = 0;
        // The window counts rows from the bottom. This flag makes the program, the winding and the
        // clear rectangles turn over to match.
        s->flipped = true;
        glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        s->applied.viewportWidth = w;
        s->applied.viewportHeight = h;
        return true;
    }
    s->flipped = false;
    // The window's depth buffer can't be attached to another framebuffer, so a renderbuffer of the
    // same size takes its place, made at first use. Its contents are separate from those of the
    // window's depth buffer.
    if (key.depth.window) {
        if (s->autoDepthShadow == 0) {
            glGenRenderbuffers(1, &s->autoDepthShadow);
            glBindRenderbuffer(GL_RENDERBUFFER, s->autoDepthShadow);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16,
                                  static_cast<GLsizei>(s->width), static_cast<GLsizei>(s->height));
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
        }
        key.depth = Attachment{};
        key.depth.renderbuffer = s->autoDepthShadow;
    }
    // The window as target 0 was handled above; as a further target it can't be combined with
    // others, so the set is refused.
    for (const Attachment& a : key.color) {
        if (a.window) {
            s->applied.drawFbo = UINT32_MAX;
            return false;
        }
    }

    Device::State::FboEntry* entry = nullptr;
    // One pass looks for a framebuffer with exactly these attachments and, in case there is none,
    // for the slot to take: a free one if there is any, else the one used longest ago. With last
    // uses 5, 3 and 9, the second is given up.
    Device::State::FboEntry* oldest = &s->fbos[0];
    for (auto& candidate : s->fbos) {
        if (candidate.fbo != 0 && candidate.key == key) {
            entry = &candidate;
            break;
        }
        if (candidate.fbo == 0 || (oldest->fbo != 0 && candidate.lastUse < oldest->lastUse)) {
            oldest = &candidate;
        }
    }
    if (entry == nullptr) {
        entry = oldest;
        // A slot given up keeps its framebuffer object. The loop below writes every attachment
        // point, used or not, so nothing of the earlier set remains.
        if (entry->fbo == 0) {
            glGenFramebuffers(1, &entry->fbo);
        }
        entry->key = key;
        entry->drawBuffers = drawBuffers;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry->fbo);
        for (unsigned i = 0; i < kMaxRenderTargets; ++i) {
            const Attachment& a = key.color[i];
            const GLenum point = GL_COLOR_ATTACHMENT0 + i;
            if (a.renderbuffer) {
                glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER,
                                          a.renderbuffer);
            } else {
                // Attaching texture 0 empties the point, but GL still wants a valid target there,
                // hence GL_TEXTURE_2D.
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point,
                                       a.texture ? a.target : GL_TEXTURE_2D, a.texture, a.level);
            }
        }
        // A renderbuffer of 0 leaves the framebuffer without depth.
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  key.depth.renderbuffer);
        // Shader output i goes to attachment i, and outputs without a target are dropped. The
        // setting belongs to the framebuffer object, so it is made once and not at each bind.
        GLenum buffers[kMaxRenderTargets];
        for (unsigned i = 0; i < kMaxRenderTargets; ++i) {
            buffers[i] = (drawBuffers & (1u << i)) ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        }
        glDrawBuffers(kMaxRenderTargets, buffers);
        // The driver may refuse a combination. The slot is then emptied, so that the half-made
        // framebuffer can't be found by a later search.
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &entry->fbo);
            *entry = Device::State::FboEntry{};
            s->applied.drawFbo = UINT32_MAX;
            return false;
        }
    } else {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry->fbo);
    }
    // The clock advances with each lookup that finds or makes a framebuffer, and so orders the
    // slots by last use.
    entry->lastUse = ++s->fboClock;
    s->applied.drawFbo = entry->fbo;
    // The viewport covers target 0 completely; its size is also what ApplyProgram uses to turn
    // pixels into clip coordinates.
    glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    s->applied.viewportWidth = w;
    s->applied.viewportHeight = h;
    return true;
}

void SetEnabled(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

// Brings GL's fixed state to what the render states say, touching only what differs.
void ApplyRenderStates(Device::State* s) {
    const Dword* rs = s->renderStates;
    auto& a = s->applied;
    // Before the first run the remembered values don't describe GL, so each comparison is
    // overruled.
    const bool full = !a.valid;

    // With no depth surface the test is off whatever the caller asked for, which makes missing
    // depth harmless to the draw.
    const bool depthTest = rs[RS_ZENABLE] != 0 && s->depthBound;
    if (full || a.depthTest != depthTest) {
        SetEnabled(GL_DEPTH_TEST, depthTest);
        a.depthTest = depthTest;
    }
    // GL neither tests nor writes depth while the test is off, so these can wait. They are
    // compared again once it is on.
    if (depthTest) {
        const bool depthWrite = rs[RS_ZWRITEENABLE] != 0;
        if (full || a.depthWrite != depthWrite) {
            glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
            a.depthWrite = depthWrite;
        }
        const GLenum func = GlCompare(rs[RS_ZFUNC]);
        if (full || a.depthFunc != func) {
            glDepthFunc(func);
            a.depthFunc = func;
        }
    }

    const bool blend = rs[RS_ALPHABLENDENABLE] != 0;
    if (full || a.blend != blend) {
        SetEnabled(GL_BLEND, blend);
        a.blend = blend;
    }
    // Factors and operations have no effect while blending is off and are left as they were until
    // it is switched on.
    if (blend) {
        const bool separate = rs[RS_SEPARATEALPHABLENDENABLE] != 0;
        const GLenum srcRgb = GlBlend(rs[RS_SRCBLEND]);
        const GLenum dstRgb = GlBlend(rs[RS_DESTBLEND]);
        // Alpha follows the colour factors unless separate alpha blending is on; the operation
        // below does the same.
        const GLenum srcAlpha = separate ? GlBlend(rs[RS_SRCBLENDALPHA]) : srcRgb;
        const GLenum dstAlpha = separate ? GlBlend(rs[RS_DESTBLENDALPHA]) : dstRgb;
        if (full || a.srcRgb != srcRgb || a.dstRgb != dstRgb || a.srcAlpha != srcAlpha ||
            a.dstAlpha != dstAlpha) {
            glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
            a.srcRgb = srcRgb;
            a.dstRgb = dstRgb;
            a.srcAlpha = srcAlpha;
            a.dstAlpha = dstAlpha;
        }
        const GLenum opRgb = GlBlendOp(rs[RS_BLENDOP]);
        const GLenum opAlpha = separate ? GlBlendOp(rs[RS_BLENDOPALPHA]) : opRgb;
        if (full || a.opRgb != opRgb || a.opAlpha != opAlpha) {
            glBlendEquationSeparate(opRgb, opAlpha);
            a.opRgb = opRgb;
            a.opAlpha = opAlpha;
        }
    }

    // Render targets are stored with row 0 at the top and drawn without a flip, so a triangle
    // that is clockwise on the screen (y down) is counter-clockwise in GL's window space.
    const Dword cullMode = rs[RS_CULLMODE];
    // Any other value, such as no culling, draws both sides.
    const bool cull = cullMode == CULL_CW || cullMode == CULL_CCW;
    if (full || a.cull != cull) {
        SetEnabled(GL_CULL_FACE, cull);
        a.cull = cull;
    }
    if (cull) {
        // With CULL_CCW, triangles that are counter-clockwise on the screen vanish. Clockwise ones
        // count as GL's front, so it is the back that is culled.
        const GLenum face = cullMode == CULL_CCW ? GL_BACK : GL_FRONT;
        if (full || a.cullFace != face) {
            glCullFace(face);
            a.cullFace = face;
        }
    }

    const Dword mask = rs[RS_COLORWRITEENABLE] & 0xF;
    if (full || a.colorMask != mask) {
        // Bits 0 to 3 stand for red, green, blue and alpha.
        glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
        a.colorMask = mask;
    }
    // Only Clear with rectangles turns the scissor on, and it leaves it on. Switching it off here
    // keeps the next draw or whole-target clear from being cut to the last rectangle.
    if (full || a.scissor) {
        glDisable(GL_SCISSOR_TEST);
        a.scissor = false;
    }
    // Drawing flipped into a window turns the winding over.
    const GLenum frontFace = s->flipped ? GL_CW : GL_CCW;
    // Depends on `flipped`, so ApplyFramebuffer must have run for the current targets before this.
    if (full || a.frontFace != frontFace) {
        glFrontFace(frontFace);
        a.frontFace = frontFace;
    }
    a.valid = true;
}

// Sends all the parameters of a unit once any of its states has changed, and passes over the
// others.
void ApplySamplers(Device::State* s) {
    for (unsigned unit = 0; unit < kMaxStages; ++unit) {
        if (!s->samplerDirty[unit]) {
            continue;
        }
        const Dword* st = s->samplerStates[unit];
        const bool linearMin = st[SAMP_MINFILTER] == TEXF_LINEAR;
        GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        // GL puts the filter within a level and the one between levels into one value: linear with
        // a point mip filter becomes GL_LINEAR_MIPMAP_NEAREST. With no mip filter the plain names
        // stay, which read the base level only.
        if (st[SAMP_MIPFILTER] == TEXF_POINT) {
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (st[SAMP_MIPFILTER] == TEXF_LINEAR) {
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        const GLuint sampler = s->samplers[unit];
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                            st[SAMP_MAGFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                            static_cast<GLint>(GlWrap(st[SAMP_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                            static_cast<GLint>(GlWrap(st[SAMP_ADDRESSV])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R,
                            static_cast<GLint>(GlWrap(st[SAMP_ADDRESSW])));
        s->samplerDirty[unit] = false;
    }
}

// Binds a texture for drawing unless it is bound already. For name 0 the target makes no
// difference, since an empty unit is empty for each target.
void BindUnit(Device::State* s, unsigned unit, GLenum target, GLuint name) {
    auto& a = s->applied;
    if (a.textures[unit] == name && (name == 0 || a.textureTargets[unit] == target)) {
        return;
    }
    glActiveTexture(GL_TEXTURE0 + unit);
    if (a.textureTargets[unit] != 0 && a.textureTargets[unit] != target) {
        glBindTexture(a.textureTargets[unit], 0);
    }
    glBindTexture(target, name);
    a.textures[unit] = name;
    a.textureTargets[unit] = target;
}

GLenum TargetOf(const BaseTexture* texture) {
    return texture->GetType() == RTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// The program that draws without an effect: stage 0 combines texture and diffuse colour.
ProgramInfo* FixedProgram(Device::State* s) {
    const Dword* tss = s->stageStates[0];
    // Whatever isn't the texture counts as the diffuse colour.
    auto arg = [](Dword value) -> uint32_t { return value == TA_TEXTURE ? 1u : 0u; };
    auto op = [](Dword value) -> uint32_t {
        switch (value) {
            case TOP_SELECTARG1:
                return 1;
            case TOP_SELECTARG2:
                return 2;
            case TOP_MODULATE:
                return 3;
            default:
                return 0;  // disabled: the diffuse colour
        }
    };
    // Packs both combinations into 8 bits: colour operation in bits 0 and 1, its arguments in bits
    // 2 and 3, and the same for alpha from bit 4. The default states give 3 + 4 + 16 + 64 = 87.
    const uint32_t key = op(tss[TSS_COLOROP]) | arg(tss[TSS_COLORARG1]) << 2 |
                         arg(tss[TSS_COLORARG2]) << 3 | op(tss[TSS_ALPHAOP]) << 4 |
                         arg(tss[TSS_ALPHAARG1]) << 6 | arg(tss[TSS_ALPHAARG2]) << 7;
    for (unsigned i = 0; i < s->fixedProgramCount; ++i) {
        if (s->fixedPrograms[i].key == key) {
            return &s->fixedPrograms[i].info;
        }
    }
    // Programs are never dropped from the table, so once it is full a new combination can't be
    // drawn.
    if (s->fixedProgramCount == kFixedProgramCacheSize) {
        return nullptr;
    }
    // Writes the combination as a GLSL expression. The default states give "texel.rgb *
    // diffuse.rgb" for the colour and "texel.a" for alpha.
    auto combine = [](uint32_t o, uint32_t arg1, uint32_t arg2, const char* swizzle) {
        const std::string a1 = std::string(arg1 ? "texel" : "diffuse") + swizzle;
        const std::string a2 = std::string(arg2 ? "texel" : "diffuse") + swizzle;
        switch (o) {
            case 1:
                return a1;
            case 2:
                return a2;
            case 3:
                return a1 + " * " + a2;
            default:
                return std::string("diffuse") + swizzle;
        }
    };
    const std::string color = combine(key & 3, (key >> 2) & 1, (key >> 3) & 1, ".rgb");
    const std::string alpha = combine((key >> 4) & 3, (key >> 6) & 1, (key >> 7) & 1, ".a");
    const std::string vertex = std::string(kVertexPrelude) +
                               "out vec4 diffuse;\n"
                               "out vec2 uv;\n"
                               "void main() {\n"
                               "    gl_Position = gfx_PixelToClip(gfx_Position);\n"
                               "    diffuse = gfx_Diffuse;\n"
                               "    uv = gfx_TexCoord0.xy;\n"
                               "}\n";
    const std::string fragment = std::string(kFragmentPrelude) +
                                 "uniform sampler2D gfx_Stage0;\n"
                                 "in vec4 diffuse;\n"
                                 "in vec2 uv;\n"
                                 "void main() {\n"
                                 "    vec4 texel = texture(gfx_Stage0, uv);\n"
                                 "    gfx_Target0 = vec4(" +
                                 color + ", " + alpha +
                                 ");\n"
                                 "}\n";
    GLuint program = 0;
    std::string errors;
    if (!BuildProgram(vertex.c_str(), fragment.c_str(), &program, &errors)) {
        DebugOutput("gfx: fixed-function program failed: %s\n", errors.c_str());
        return nullptr;
    }
    // The slot is taken only after the program has linked, so each counted entry is usable and
    // DestroyGl can delete them all.
    auto& slot = s->fixedPrograms[s->fixedProgramCount++];
    slot.key = key;
    slot.info.program = program;
    slot.info.targetLocation = glGetUniformLocation(program, "gfx_Target");
    slot.info.clipLocation = glGetUniformLocation(program, "gfx_PixelScale");
    // glUniform1i acts on the program in use, so it has to be selected first. The sampler then
    // reads unit 0 for good.
    UseProgram(s, program);
    glUniform1i(glGetUniformLocation(program, "gfx_Stage0"), 0);
    return &slot.info;
}

void ApplyProgram(Device::State* s, ProgramInfo* info) {
    UseProgram(s, info->program);
    const float w = static_cast<float>(s->applied.viewportWidth);
    const float h = static_cast<float>(s->applied.viewportHeight);
    const float flip = s->flipped ? 1.0f : 0.0f;
    // Uniform values belong to their program, so each one remembers the size and direction it was
    // last given. Switching between programs on the same target uploads nothing.
    if (info->uploadedTarget[0] != w || info->uploadedTarget[1] != h ||
        info->uploadedTarget[2] != flip) {
        // The location is -1 when the program doesn't use the uniform.
        if (info->targetLocation >= 0) {
            glUniform4f(info->targetLocation, w, h, 1.0f / w, 1.0f / h);
        }
        if (info->clipLocation >= 0) {
            // Pixel edges 0..w map to -1..1; a window's framebuffer has its top at +1. GL
            // then decides an edge through pixel centres the other way round, so the picture
            // moves up by a fraction of a pixel: edges on centres cover the same pixels as in
            // render targets (the top row of a quad from y = 0 is drawn, its bottom row not).
            constexpr float kEdgeShift = 1.0f / 64.0f;
            if (s->flipped) {
                // For h = 480, y = 0 maps to just above +1 and y = 480 to just above -1. A pixel
                // is 2/480 high in clip space, so the added term is 1/64 of a pixel.
                glUniform4f(info->clipLocation, 2.0f / w, -2.0f / h, -1.0f,
                            1.0f + 2.0f * kEdgeShift / h);
            } else {
                // No turn here: y = 0 maps to -1, the first stored row, which is the top of the
                // picture. For w = 640, x = 320 maps to 0.
                glUniform4f(info->clipLocation, 2.0f / w, 2.0f / h, -1.0f, -1.0f);
            }
        }
        info->uploadedTarget[0] = w;
        info->uploadedTarget[1] = h;
        info->uploadedTarget[2] = flip;
    }
}

// Points the vertex attributes at `buffer` from `offset` with the layout of `fvf`.
void ApplyVertexInput(Device::State* s, GLuint buffer, size_t offset, unsigned stride, Dword fvf,
                      const VertexLayout& layout) {
    auto& a = s->applied;
    // glVertexAttribPointer takes its buffer from this binding, so it must be right before the
    // attributes are set.
    if (a.arrayBuffer != buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        a.arrayBuffer = buffer;
    }
    // The layout follows from `fvf`, so these four values decide whether the attributes still fit.
    if (a.attribBuffer == buffer && a.attribOffset == offset && a.attribStride == stride &&
        a.attribFvf == fvf) {
        return;
    }
    const GLsizei st = static_cast<GLsizei>(stride);
    auto at = [offset](unsigned relative) {
        // With a buffer bound, GL reads the pointer argument as a byte offset into it.
        return reinterpret_cast<const void*>(offset + relative);
    };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, st, at(0));
    if (layout.diffuseOffset >= 0) {
        glEnableVertexAttribArray(1);
        // Read as BGRA and scaled to 0..1, a colour of 0xFFFF0000 reaches the shader as opaque
        // red, (1, 0, 0, 1).
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st,
                              at(static_cast<unsigned>(layout.diffuseOffset)));
    } else {
        // The shader then reads the constant white set in InitGl.
        glDisableVertexAttribArray(1);
    }
    for (unsigned i = 0; i < 8; ++i) {
        // Locations 0 and 1 are position and colour; coordinate sets use 2 to 9. Unused ones are
        // switched off, or they would go on reading with an earlier format's offsets.
        const GLuint location = 2 + i;
        if (i < layout.texCount) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, static_cast<GLint>(layout.texSize[i]), GL_FLOAT,
                                  GL_FALSE, st, at(layout.texOffset[i]));
        } else {
            glDisableVertexAttribArray(location);
        }
    }
    a.attribBuffer = buffer;
    a.attribOffset = offset;
    a.attribStride = stride;
    a.attribFvf = fvf;
}

// Everything a draw needs except the vertex input.
bool PrepareDraw(Device::State* s) {
    // Has to come first: the render states and the program below depend on the depth, direction
    // and size found here.
    if (!ApplyFramebuffer(s)) {
        return false;
    }
    ApplyRenderStates(s);
    ApplySamplers(s);
    ProgramInfo* program = s->effectProgram;
    // No effect program is set, so the texture stage states decide how the pixel is coloured.
    if (program == nullptr) {
        program = FixedProgram(s);
        if (program == nullptr) {
            return false;
        }
        // Stage 0 reads a 2-D texture; with none (or a cube) it reads white.
        const BaseTexture* t = s->textures[0];
        const GLuint name =
            (t && t->GetType() == RTYPE_TEXTURE) ? GlAccess::Name(t) : s->whiteTexture;
        BindUnit(s, 0, GL_TEXTURE_2D, name);
    } else {
        // Stops before the last unit, which is kept for uploads.
        for (unsigned unit = 0; unit + 1 < kMaxStages; ++unit) {
            const BaseTexture* t = s->textures[unit];
            if (t) {
                BindUnit(s, unit, TargetOf(t), GlAccess::Name(t));
            } else if (s->applied.textures[unit] != 0) {
                BindUnit(s, unit, s->applied.textureTargets[unit], 0);
            }
        }
    }
    // Last, because it needs the viewport size and direction settled by ApplyFramebuffer.
    ApplyProgram(s, program);
    return true;
}

}  // namespace

// Clears the current targets, wholly or in the given rectangles. It goes through the same
// framebuffer and state steps as a draw, so a change of target made just before takes effect here.
bool Device::Clear(Dword count, const Rect* rects, Dword flags, Color color, float z, Dword) {
    if (!Bind(this)) {
        return false;
    }
    State* s = state_;
    if (!ApplyFramebuffer(s)) {
        return false;
    }
    ApplyRenderStates(s);
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        // The colour is packed as 0xAARRGGBB: 0x80FF0000 gives red 1 and alpha 128/255.
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                     (color & 0xFF) / 255.0f, ((color >> 24) & 0xFF) / 255.0f);
        // glClear obeys the colour mask, so it is opened for the clear. Only `applied` changes,
        // not the caller's state, so the next draw sees the difference and puts the caller's mask
        // back.
        if (s->applied.colorMask != 0xF) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            s->applied.colorMask = 0xF;
        }
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & CLEAR_ZBUFFER) && s->depthBound) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        // The depth mask limits glClear in the same way and is restored by the next draw that
        // tests depth.
        if (!s->applied.depthWrite) {
            glDepthMask(GL_TRUE);
            s->applied.depthWrite = true;
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // Nothing left to clear counts as success.
    if (mask == 0) {
        return true;
    }
    if (count == 0 || rects == nullptr) {
        glClear(mask);
        return true;
    }
    glEnable(GL_SCISSOR_TEST);
    // Recorded so that the next ApplyRenderStates switches the scissor off again.
    s->applied.scissor = true;
    for (Dword i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        // Empty or reversed rectangles are skipped; glScissor would reject a negative size.
        if (r.right <= r.left || r.bottom <= r.top) {
            continue;
        }
        // In a window the scissor's lower edge counts from the bottom: with height 480, a
        // rectangle from 10 to 30 starts at y = 450. In a render target the top can be used as it
        // is.
        const GLint y =
            s->flipped ? static_cast<GLint>(s->applied.viewportHeight) - r.bottom : r.top;
        glScissor(r.left, y, r.right - r.left, r.bottom - r.top);
        glClear(mask);
    }
    return true;
}

// Only checks that BeginScene and EndScene alternate; neither reaches GL.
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

// Shows the finished frame in one of three ways: copied into the presenter's image, finished off
// screen, or swapped to the window. The arguments are ignored, so the whole back buffer is shown.
bool Device::Present(const Rect*, const Rect*, unsigned long, const void*) {
    if (!Bind(this)) {
        return false;
    }
    State* s = state_;
    if (s->presenter) {
        // Row 0 of the back buffer is the top, as in the shared image.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s->presentFbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Waits until the frame is drawn, then writes width x height x 4 bytes, which the
        // presenter's memory must have room for.
        glReadPixels(0, 0, static_cast<GLsizei>(s->width), static_cast<GLsizei>(s->height), GL_BGRA,
                     GL_UNSIGNED_BYTE, s->presenter->Pixels());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return s->presenter->Show();
    }
    if (s->windowSurface == EGL_NO_SURFACE) {
        // Off screen: the frame is complete when every draw has finished.
        glFinish();
        return true;
    }
    return eglSwapBuffers(s->egl, s->windowSurface) == EGL_TRUE;
}

// ---------------------------------------------------------------------------------------------
// States

bool Device::SetRenderState(RenderState state, Dword value) {
    // The range check protects the array. A stored value takes effect at the next draw or clear.
    if (state >= kRenderStateCount) {
        return false;
    }
    state_->renderStates[state] = value;
    return true;
}

bool Device::GetRenderState(RenderState state, Dword* value) {
    if (state >= kRenderStateCount || value == nullptr) {
        return false;
    }
    *value = state_->renderStates[state];
    return true;
}

bool Device::SetSamplerState(unsigned sampler, SamplerState type, Dword value) {
    if (sampler >= kMaxStages || type >= kSamplerStateCount) {
        return false;
    }
    Dword& slot = state_->samplerStates[sampler][type];
    // An unchanged value leaves the unit clean, which spares ApplySamplers from sending its
    // parameters again.
    if (slot != value) {
        slot = value;
        state_->samplerDirty[sampler] = true;
    }
    return true;
}

bool Device::GetSamplerState(unsigned sampler, SamplerState type, Dword* value) {
    if (sampler >= kMaxStages || type >= kSamplerStateCount || value == nullptr) {
        return false;
    }
    *value = state_->samplerStates[sampler][type];
    return true;
}

// FixedProgram reads stage 0 only and picks its program from these values at each draw without an
// effect; settings of later stages are just kept.
bool Device::SetTextureStageState(unsigned stage, TextureStageState type, Dword value) {
    if (stage >= kMaxStages || type >= kStageStateCount) {
        return false;
    }
    state_->stageStates[stage][type] = value;
    return true;
}

bool Device::GetTextureStageState(unsigned stage, TextureStageState type, Dword* value) {
    if (stage >= kMaxStages || type >= kStageStateCount || value == nullptr) {
        return false;
    }
    *value = state_->stageStates[stage][type];
    return true;
}

bool Device::SetTexture(unsigned stage, BaseTexture* texture) {
    // The last unit is kept for uploads.
    if (stage + 1 >= kMaxStages || (texture && texture->GetDeviceNoRef() != this)) {
        return false;
    }
    // Kept without a reference; ForgetTexture clears the stage when the texture goes. The GL
    // binding follows in PrepareDraw.
    state_->textures[stage] = texture;
    return true;
}

// Stores a copy that GetTransform returns. The draw calls here take positions already in pixels
// and don't apply these matrices.
bool Device::SetTransform(TransformState state, const Matrix* matrix) {
    if (matrix == nullptr) {
        return false;
    }
    switch (state) {
        case TS_WORLD:
            state_->world = *matrix;
            return true;
        case TS_VIEW:
            state_->view = *matrix;
            return true;
        case TS_PROJECTION:
            state_->projection = *matrix;
            return true;
    }
    return false;
}

bool Device::GetTransform(TransformState state, Matrix* matrix) {
    if (matrix == nullptr) {
        return false;
    }
    switch (state) {
        case TS_WORLD:
            *matrix = state_->world;
            return true;
        case TS_VIEW:
            *matrix = state_->view;
            return true;
        case TS_PROJECTION:
            *matrix = state_->projection;
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool Device::SetStreamSource(unsigned stream, VertexBuffer* buffer, unsigned offsetInBytes,
                             unsigned stride) {
    // There is just one stream. Offset and stride are stored as given and checked against the
    // format and the buffer when drawing.
    if (stream != 0 || (buffer && buffer->device_ != this)) {
        return false;
    }
    state_->stream = buffer;
    state_->streamOffset = offsetInBytes;
    state_->streamStride = stride;
    return true;
}

bool Device::SetFVF(Dword fvf) {
    VertexLayout layout;
    // Checked before it is stored, so a refused format leaves the earlier one in force.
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
    // Refuses a missing or still locked buffer, and a stride shorter than the format, with which
    // the attributes would run into the next vertex.
    if (s->stream == nullptr || s->stream->locked_ || mode == GL_NONE || primitiveCount == 0 ||
        !DescribeFvf(s->fvf, &layout) || s->streamStride < layout.size) {
        return false;
    }
    // End of the last byte read, in 64 bits so that large counts can't wrap. The last vertex needs
    // only its own size, not a full stride: start 4, 4 vertices, stride and size 28 give 7 * 28 +
    // 28 = 224.
    const uint64_t end =
        s->streamOffset +
        (static_cast<uint64_t>(startVertex) + static_cast<uint64_t>(vertices) - 1) *
            s->streamStride +
        layout.size;
    if (end > s->stream->length_ || !Bind(this) || !PrepareDraw(s)) {
        return false;
    }
    ApplyVertexInput(s, s->stream->glName_, s->streamOffset, s->streamStride, s->fvf, layout);
    // The start goes into the draw and not into the attribute offset, so draws from different
    // places in one buffer share the attribute setup.
    glDrawArrays(mode, static_cast<GLint>(startVertex), vertices);
    return true;
}

// Copies the vertices into the device's own buffer, so the caller's memory is free again on
// return. One draw can't take more than kUpBufferSize bytes.
bool Device::DrawPrimitiveUP(PrimitiveType type, unsigned primitiveCount, const void* vertexData,
                             unsigned stride) {
    State* s = state_;
    VertexLayout layout;
    GLsizei vertices = 0;
    const GLenum mode = GlPrimitive(type, primitiveCount, &vertices);
    if (vertexData == nullptr || mode == GL_NONE || primitiveCount == 0 ||
        !DescribeFvf(s->fvf, &layout) || stride < layout.size) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(vertices) * stride;
    if (bytes > kUpBufferSize || !Bind(this) || !PrepareDraw(s)) {
        return false;
    }
    // A ring: data goes after what earlier draws still read; when it is full, the buffer is
    // orphaned and filling starts again at 0.
    if (s->applied.arrayBuffer != s->upBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, s->upBuffer);
        s->applied.arrayBuffer = s->upBuffer;
    }
    // No waiting for earlier draws: each of them reads bytes before `upOffset`, and those aren't
    // written again until the buffer starts anew.
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    // Invalidating the whole buffer lets the driver hand out new storage while earlier draws
    // finish with the old. The offset moves in steps of 16, so a draw of 100 bytes takes 112.
    if (s->upOffset + bytes > kUpBufferSize) {
        s->upOffset = 0;
        access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    }
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(s->upOffset),
                                    static_cast<GLsizeiptr>(bytes), access);
    if (target == nullptr) {
        return false;
    }
    std::memcpy(target, vertexData, bytes);
    // GL can't draw from a buffer that is still mapped.
    glUnmapBuffer(GL_ARRAY_BUFFER);
    ApplyVertexInput(s, s->upBuffer, s->upOffset, stride, s->fvf, layout);
    // Starts at vertex 0, as the place in the ring is already in the attribute offset.
    glDrawArrays(mode, 0, vertices);
    // Keep later data aligned for the float attributes.
    s->upOffset += (bytes + 15) & ~static_cast<size_t>(15);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Read-back

namespace {

// Reads `w` x `h` RGBA pixels of `a` (a window framebuffer, a renderbuffer or a texture level)
// into `out`, row 0 at the top whatever the storage.
bool ReadAttachment(const Attachment& a, unsigned w, unsigned h, GLenum type, size_t pixelBytes,
                    void* out) {
    // Drops an older error, so the check after reading is about this read.
    glGetError();
    GLuint fbo = 0;
    if (a.window) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // The frame being drawn, not the one on the screen.
        glReadBuffer(GL_BACK);
    } else {
        // A temporary framebuffer bound for reading only, so the drawing framebuffer and its
        // record in `applied` stay as they are.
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
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, type, out);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (fbo) {
        glDeleteFramebuffers(1, &fbo);
    }
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    if (a.window) {
        // The window keeps its bottom row first.
        const size_t row = static_cast<size_t>(w) * pixelBytes;
        auto* bytes = static_cast<uint8_t*>(out);
        // Exchanges rows from both ends towards the middle. With 5 rows, 0 and 4 change places,
        // then 1 and 3, and row 2 stays.
        for (unsigned y = 0; y < h / 2; ++y) {
            std::swap_ranges(bytes + y * row, bytes + (y + 1) * row, bytes + (h - 1 - y) * row);
        }
    }
    return true;
}

}  // namespace

// Gives 4 bytes per pixel, red first and top row first. `width` and `height` may be null. For a
// window it has to be called before Present, since a swap leaves the back buffer's contents
// undefined.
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
                          GL_UNSIGNED_BYTE, 4, rgba->data());
}

// Declared ahead because ReadSurface calls it before its definition.
bool ReadSurfacePixels(Device* device, Surface* surface, std::vector<float>* rgba);

bool Device::ReadSurface(Surface* surface, std::vector<float>* rgba) {
    return ReadSurfacePixels(this, surface, rgba);
}

// Reads a colour surface of this device as four floats per pixel, whatever its format. Depth
// surfaces are refused.
bool ReadSurfacePixels(Device* device, Surface* surface, std::vector<float>* rgba) {
    if (surface == nullptr || rgba == nullptr || surface->GetDeviceNoRef() != device ||
        GlAccess::IsDepth(surface) || !Bind(device)) {
        return false;
    }
    const unsigned w = GlAccess::Width(surface), h = GlAccess::Height(surface);
    rgba->resize(static_cast<size_t>(w) * h * 4);
    if (!ReadAttachment(GlAccess::AttachmentOf(surface), w, h, GL_FLOAT, 16, rgba->data())) {
        return false;
    }
    // Single-channel formats read as (r, 1, 1, 1), as when sampled.
    const GlFormat* format = FindGlFormat(GlAccess::FormatOf(surface));
    // The swizzle set in CreateTexture works on sampling but not on glReadPixels, which returns 0
    // for missing green and blue, so they are filled in here.
    if (format && format->singleChannel) {
        for (size_t i = 0; i < rgba->size(); i += 4) {
            (*rgba)[i + 1] = (*rgba)[i + 2] = 1.0f;
        }
    }
    return true;
}

}  // namespace gfx
