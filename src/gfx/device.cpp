// Device creation and teardown, the handover of its context between threads, and queries.

#include "gfx/device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "gfx/direct3d.h"
#include "gfx/gl_internal.h"

namespace gfx {

// ---------------------------------------------------------------------------------------------
// Formats and debug output

const GlFormat* FindGlFormat(Format format) {
    // Each row pairs a format with its GL internal format, transfer format and type, then its
    // bytes per texel; the flag is set for the single-channel formats. The ARGB formats transfer
    // as GL_BGRA because a little-endian ARGB word has blue in its lowest byte. X8R8G8B8 is stored
    // as GL_RGB8, so its unused byte is dropped and alpha samples as 1.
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
    // Null is how a caller learns that a format has no colour-texture equivalent; FMT_D16, for
    // one, ends here.
    return nullptr;
}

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
    // Not a reference: it only records whose context is current here, so it has to be cleared
    // before that device is freed.
    Device* device = nullptr;
    ~ThreadBinding() {
        if (device) {
            ReleaseThreadContext();
        }
    }
};
thread_local ThreadBinding threadBinding;

}  // namespace

namespace device_internal {

// The recorded pointer stands in for asking the platform, which keeps repeated calls cheap. This
// works only while every path that gives a context up also clears the record; otherwise the
// shortcut would report success with no context current.
bool Bind(Device* device) {
    if (device == nullptr) {
        return false;
    }
    if (threadBinding.device == device) {
        return true;
    }
    if (!device->InternalState()->surface->MakeCurrent()) {
        return false;
    }
    threadBinding.device = device;
    return true;
}

}  // namespace device_internal

using namespace device_internal;

// Describes a surface in one of three ways: a texture level, the window's own framebuffer, or a
// renderbuffer. A null surface yields the default attachment, which callers use to detach.
Attachment GlAccess::AttachmentOf(const Surface* surface) {
    Attachment a;
    if (surface == nullptr) {
        return a;
    }
    if (surface->kind_ == Surface::Kind::TextureLevel) {
        a.texture = surface->container_->glName_;
        a.level = static_cast<GLint>(surface->level_);
        // GL numbers the six cube face targets consecutively from +X, so face 2 gives
        // GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2, which is +Y.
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

void SetDefaultStates(Device::State* s, bool autoDepth) {
    // States not named below start at 0, so the fill has to come before the individual
    // assignments.
    std::fill(std::begin(s->renderStates), std::end(s->renderStates), 0u);
    s->renderStates[RS_ZENABLE] = autoDepth ? 1 : 0;
    s->renderStates[RS_ZWRITEENABLE] = 1;
    s->renderStates[RS_ZFUNC] = CMP_LESSEQUAL;
    s->renderStates[RS_SRCBLEND] = BLEND_ONE;
    s->renderStates[RS_DESTBLEND] = BLEND_ZERO;
    s->renderStates[RS_CULLMODE] = CULL_CCW;
    s->renderStates[RS_ALPHAFUNC] = CMP_ALWAYS;
    s->renderStates[RS_LIGHTING] = 1;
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
        // Marked dirty because these values are so far only stored here and have not been passed
        // to the sampler object.
        s->samplerDirty[stage] = true;
        Dword* tss = s->stageStates[stage];
        // Only stage 0 starts active, multiplying the texture's colour by the current one and
        // taking alpha from the texture alone. The later stages start disabled.
        tss[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
        tss[TSS_COLORARG1] = TA_TEXTURE;
        tss[TSS_COLORARG2] = TA_CURRENT;
        tss[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        tss[TSS_ALPHAARG1] = TA_TEXTURE;
        tss[TSS_ALPHAARG2] = TA_CURRENT;
    }
    MatrixIdentity(&s->world);
    MatrixIdentity(&s->view);
    MatrixIdentity(&s->projection);
}

// Needs the device's context current. It also runs after a failed InitGl and for devices that
// never used some objects, so names that are still 0 are skipped.
void DestroyGl(Device::State* s) {
    for (auto& entry : s->fbos) {
        if (entry.fbo) {
            glDeleteFramebuffers(1, &entry.fbo);
        }
    }
    for (unsigned i = 0; i < s->fixedProgramCount; ++i) {
        glDeleteProgram(s->fixedPrograms[i].info.program);
    }
    // Both blit framebuffers are generated by one call, so the first name tells whether the pair
    // exists.
    if (s->blitFbos[0])
        glDeleteFramebuffers(2, s->blitFbos);
    if (s->presentFbo)
        glDeleteFramebuffers(1, &s->presentFbo);
    if (s->clearBand.fbo) {
        glDeleteFramebuffers(1, &s->clearBand.fbo);
        glDeleteRenderbuffers(1, &s->clearBand.color);
        glDeleteRenderbuffers(1, &s->clearBand.depth);
    }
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

// The context is let go before its surface is destroyed, and the thread's record is cleared with
// it. A stale record could match a later device allocated at the same address, and Bind would then
// skip making that one current.
void DestroyContext(Device::State* s) {
    s->surface->ReleaseCurrent();
    threadBinding.device = nullptr;
    s->surface.reset();
}

// Expects the new context to be current already. The objects made here are recorded in the state
// as they are created, so DestroyGl can clean up after a failure partway.
bool InitGl(Device::State* s) {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s->maxTextureSize);
    GLfloat pointSizes[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
    s->maxPointSize = pointSizes[1];

    // Without a window framebuffer the device draws into its own renderbuffers. The present
    // framebuffer carries only the colour buffer, since it is attached for reading frames out.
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
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s->presentFbo);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  s->backColor);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }

    glGenVertexArrays(1, &s->vao);
    glBindVertexArray(s->vao);
    glGenBuffers(1, &s->upBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s->upBuffer);
    // Reserves storage without contents; DrawPrimitiveUP fills it piece by piece.
    glBufferData(GL_ARRAY_BUFFER, kUpBufferSize, nullptr, GL_STREAM_DRAW);
    s->applied.arrayBuffer = s->upBuffer;
    // Attributes a vertex format leaves out read these values.
    glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);

    glGenSamplers(kMaxStages, s->samplers);
    for (unsigned unit = 0; unit < kMaxStages; ++unit) {
        // A sampler object stays bound to each unit, so filtering and addressing come from it
        // rather than from the texture's own parameters.
        glBindSampler(unit, s->samplers[unit]);
    }

    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &s->whiteTexture);
    glActiveTexture(GL_TEXTURE0 + kMaxStages - 1);
    glBindTexture(GL_TEXTURE_2D, s->whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The cache must name what was just bound to the last unit, or later texture changes would
    // compare against a wrong binding.
    s->applied.textures[kMaxStages - 1] = s->whiteTexture;
    s->applied.textureTargets[kMaxStages - 1] = GL_TEXTURE_2D;

    // Pre-transformed vertices are not clipped by depth.
    glEnable(GL_DEPTH_CLAMP);
    // Points take their size from the vertex shader (gl_PointSize).
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Rows are packed without padding. With GL's default alignment of 4, a three-texel R16F row of
    // 6 bytes would be taken as 8 and the following rows would shift.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    s->applied.valid = false;
    // GL keeps an error until it is read, so this single check covers the calls above, including
    // storage that could not be allocated.
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

// The context must already be current on the calling thread: the binding is recorded here without
// a MakeCurrent. The device owns `state` from its construction on.
Device* MakeDevice(Direct3D* direct3d, Device::State* state) {
    auto* device = new Device(direct3d, state);
    threadBinding.device = device;
    if (!InitGl(state)) {
        // Dropping the only reference runs the destructor, which frees the partly built GL objects
        // and `state` too, so the caller must not use `state` after a null result.
        device->Release();
        return nullptr;
    }
    state->backBuffer =
        GlAccess::NewSurface(device, Surface::Kind::BackBuffer, nullptr, 0, 0, state->width,
                             state->height, FMT_A8R8G8B8, USAGE_RENDERTARGET, device);
    // With a window framebuffer the name is 0, which AttachmentOf reads as the window's own
    // buffer.
    GlAccess::SetRenderbuffer(state->backBuffer, state->backColor);
    state->autoDepth =
        GlAccess::NewSurface(device, Surface::Kind::DepthBuffer, nullptr, 0, 0, state->width,
                             state->height, FMT_D16, USAGE_DEPTHSTENCIL, device);
    GlAccess::SetRenderbuffer(state->autoDepth, state->backDepth);
    SetDefaultStates(state, true);
    state->renderTargets[0] = state->backBuffer;
    state->depthStencil = state->autoDepth;
    // No framebuffer has this name, so the first draw or clear must look up the one for the
    // targets just set.
    state->applied.drawFbo = UINT32_MAX;
    return device;
}

Device::Device(Direct3D* direct3d, State* state) : direct3d_(direct3d), state_(state) {
    direct3d_->AddRef();
}

Device::~Device() {
    State* s = state_;
    // Binding comes first because deleting GL names acts on whichever context is current.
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
        // Still current on another thread: the platform frees it when that thread lets go.
        s->surface.reset();
    }
    delete s;
    // Released last, matching the reference taken in the constructor; the Direct3D object
    // therefore outlives the device's surface and state.
    direct3d_->Release();
}

bool Device::MakeCurrent() {
    return Bind(this);
}

// Does nothing on a thread where this device is not current, so it cannot take the context away
// from another thread.
void Device::ReleaseCurrent() {
    if (threadBinding.device != this) {
        return;
    }
    // Submits queued commands before the context moves, so the thread that takes over does not
    // depend on work still held back here.
    glFlush();
    state_->surface->ReleaseCurrent();
    threadBinding.device = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool Device::GetDeviceCaps(Caps* caps) {
    if (!direct3d_->GetDeviceCaps(ADAPTER_DEFAULT, DEVTYPE_HAL, caps)) {
        return false;
    }
    // The adapter's general limits are replaced by those InitGl read from this device's own
    // context.
    caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<Dword>(state_->maxTextureSize);
    caps->MaxPointSize = state_->maxPointSize;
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

}  // namespace gfx
