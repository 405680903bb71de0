#pragma once

// Internal to the graphics layer: the GL side of devices and resources. Not for callers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gfx/device.h"
#include "gfx/device_options.h"
#include "gfx/direct3d.h"
#include "gfx/gl_api.h"
#include "gfx/texture.h"
#include "gfx/types.h"
#include "gfx/vertex_buffer.h"
#include "gfx/window_surface.h"
#include "platform/native_window.h"

namespace gfx {

// How a texel format lives in GL.
struct GlFormat {
    Format format;
    GLenum internalFormat;
    GLenum uploadFormat;  // client format of the bytes callers write
    GLenum uploadType;
    unsigned bytesPerTexel;
    bool singleChannel;  // reads as (r, 1, 1, 1)
};
// Null for formats textures cannot have.
const GlFormat* FindGlFormat(Format format);

// Writes a line to standard error (the debugger output of this system).
void DebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct Direct3D::Platform {
    Backend backend = Backend::Headless;
    std::unique_ptr<DisplayConnection> display;  // the platform's display connection
};

constexpr unsigned kMaxRenderTargets = 4;
constexpr unsigned kMaxStages = 16;
constexpr unsigned kSamplerStateCount = 14;
constexpr unsigned kStageStateCount = 33;
constexpr unsigned kFboCacheSize = 24;
constexpr unsigned kFixedProgramCacheSize = 16;
constexpr size_t kUpBufferSize = 256 * 1024;

// One framebuffer attachment as GL sees it.
struct Attachment {
    bool window = false;      // the window's own framebuffer (colour or depth)
    GLuint texture = 0;       // texture name, or 0
    GLuint renderbuffer = 0;  // renderbuffer name, or 0
    GLenum target = 0;        // GL_TEXTURE_2D or a cube face
    GLint level = 0;
    bool operator==(const Attachment&) const = default;
};

struct FboKey {
    Attachment color[kMaxRenderTargets];
    Attachment depth;
    bool operator==(const FboKey&) const = default;
};

// A program with the built-in uniform this layer feeds.
struct ProgramInfo {
    GLuint program = 0;
    GLint targetLocation = -1;              // gfx_Target
    GLint clipLocation = -1;                // gfx_PixelScale
    float uploadedTarget[3] = {-1, -1, 0};  // width, height, flipped
    // The same stages writing red and blue swapped into target 0, on a device that keeps
    // 8-bit colour so (Device::State::swapRedBlue); drawn where target 0 is such a surface.
    ProgramInfo* swapped = nullptr;
};

struct Device::State {
    Direct3D::Platform* platform = nullptr;
    // The context and the presentation in the window, from the platform.
    std::unique_ptr<WindowSurface> surface;
    platform::NativeWindow window = 0;
    unsigned width = 0, height = 0;  // back buffer
    GLint maxTextureSize = 0;
    GLfloat maxPointSize = 1.0f;

    // Back buffer. In a window it is the window's own framebuffer (and its depth buffer), which
    // GL keeps bottom row first, so drawing there is flipped; off screen it is a colour and a
    // depth renderbuffer in the same top-row-first layout as render targets.
    bool windowFramebuffer = false;
    GLuint backColor = 0, backDepth = 0, presentFbo = 0;
    // A window's depth buffer cannot be attached to render targets; with them, the automatic
    // depth surface stands for this renderbuffer of the same size.
    GLuint autoDepthShadow = 0;
    std::string renderer;  // GL_RENDERER
    bool flipped = false;  // drawing into the window's framebuffer
    // 8-bit colour (the back buffer, 8-bit render targets) is kept with red and blue swapped
    // (SurfaceInfo::redBlueSwapped); swapOutput: render target 0 is such a surface.
    bool swapRedBlue = false;
    bool swapOutput = false;
    bool depthBound = true;         // the current set has a depth buffer
    Surface* backBuffer = nullptr;  // owned reference
    Surface* autoDepth = nullptr;   // owned reference

    // What the callers set.
    Dword renderStates[kRenderStateCount] = {};
    Dword samplerStates[kMaxStages][kSamplerStateCount] = {};
    Dword stageStates[kMaxStages][kStageStateCount] = {};
    BaseTexture* textures[kMaxStages] = {};
    Surface* renderTargets[kMaxRenderTargets] = {};
    Surface* depthStencil = nullptr;
    Rect scissorRect;  // in the current target's pixels, row 0 at the top
    Matrix world, view, projection;
    VertexBuffer* stream = nullptr;
    unsigned streamOffset = 0, streamStride = 0;
    Dword fvf = 0;
    ProgramInfo* effectProgram = nullptr;  // set between an effect's BeginPass and EndPass
    bool inScene = false;

    // What GL has (to skip redundant changes). `valid` false forces a full reapply.
    struct Applied {
        bool valid = false;
        bool depthTest = false, depthWrite = true;
        GLenum depthFunc = GL_LESS;
        bool blend = false;
        GLenum srcRgb = GL_ONE, dstRgb = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
        GLenum opRgb = GL_FUNC_ADD, opAlpha = GL_FUNC_ADD;
        bool cull = false;
        GLenum cullFace = GL_BACK;
        GLenum frontFace = GL_CCW;
        Dword colorMask = 0xF;
        bool scissor = false;
        GLuint drawFbo = 0;
        unsigned viewportWidth = 0, viewportHeight = 0;
        GLuint program = 0;
        GLuint textures[kMaxStages] = {};
        GLenum textureTargets[kMaxStages] = {};
        GLuint arrayBuffer = 0;
        size_t attribOffset = SIZE_MAX;
        unsigned attribStride = 0;
        Dword attribFvf = 0xFFFFFFFF;
        GLuint attribBuffer = 0;
    } applied;
    bool samplerDirty[kMaxStages] = {};
    GLuint samplers[kMaxStages] = {};

    // Framebuffers for the render-target sets used so far.
    struct FboEntry {
        FboKey key;
        GLuint fbo = 0;
        unsigned drawBuffers = 0;  // bit per colour attachment present
        uint64_t lastUse = 0;
    } fbos[kFboCacheSize];
    uint64_t fboClock = 0;

    // Drawing without an effect: one program per stage-0 combination.
    struct FixedProgram {
        uint32_t key = 0;
        ProgramInfo info;
    } fixedPrograms[kFixedProgramCacheSize];
    unsigned fixedProgramCount = 0;
    GLuint whiteTexture = 0;

    GLuint blitFbos[2] = {};  // StretchRect: read and draw framebuffers
    // Off screen, rectangles of the back buffer and its depth buffer are cleared by copying
    // from a band of pixels cleared once: a software renderer copies memory for that, while a
    // clear cut by the scissor is a drawn quad. As wide as the back buffer, `rows` high.
    struct ClearBand {
        GLuint fbo = 0, color = 0, depth = 0;
        unsigned rows = 0;
        bool valid = false;  // cleared to `value` and `z`
        Color value = 0;
        float z = 1.0f;
    } clearBand;
    GLuint vao = 0;
    GLuint upBuffer = 0;  // ring for DrawPrimitiveUP
    size_t upOffset = 0;
};

// Access to the GL side of the public classes.
struct GlAccess {
    static GLuint Name(const BaseTexture* t) { return t->glName_; }
    static void SetName(BaseTexture* t, GLuint name) { t->glName_ = name; }
    static Device::State* StateOf(Device* d) { return d->InternalState(); }
    static Direct3D::Platform* PlatformOf(Direct3D* d) { return d->platform_; }
    static unsigned Width(const Texture* t) { return t->width_; }
    static unsigned Height(const Texture* t) { return t->height_; }
    static GLuint Name(const VertexBuffer* b) { return b->glName_; }
    static Attachment AttachmentOf(const Surface* s);
    static unsigned Width(const Surface* s) { return s->width_; }
    static unsigned Height(const Surface* s) { return s->height_; }
    static Format FormatOf(const Surface* s) { return s->format_; }
    static Dword UsageOf(const Surface* s) { return s->usage_; }
    static bool IsDepth(const Surface* s) { return s->kind_ == Surface::Kind::DepthBuffer; }
    static bool IsBackBuffer(const Surface* s) { return s->kind_ == Surface::Kind::BackBuffer; }
    static unsigned Level(const Surface* s) { return s->level_; }
    static unsigned Face(const Surface* s) { return s->face_; }
    static GLuint Renderbuffer(const Surface* s) { return s->renderbuffer_; }

    static Texture* NewTexture(Device* d, unsigned w, unsigned h, unsigned levels, Dword usage,
                               Format f) {
        return new Texture(d, w, h, levels, usage, f);
    }
    static CubeTexture* NewCubeTexture(Device* d, unsigned edge, unsigned levels, Format f) {
        return new CubeTexture(d, edge, levels, f);
    }
    static Surface* NewSurface(Device* d, Surface::Kind kind, BaseTexture* container,
                               unsigned level, unsigned face, unsigned w, unsigned h, Format f,
                               Dword usage, Unknown* owner) {
        return new Surface(d, kind, container, level, face, w, h, f, usage, owner);
    }
    static void Delete(Surface* s) { delete s; }
    static VertexBuffer* NewVertexBuffer(Device* d, unsigned length, Dword usage, Dword fvf) {
        return new VertexBuffer(d, length, usage, fvf);
    }
    static void SetRenderbuffer(Surface* s, GLuint rb) { s->renderbuffer_ = rb; }
};

// Device internals shared with resources and effects (device.cpp).
namespace device_internal {
// Whether `surface` keeps 8-bit colour with red and blue swapped (Device::State::swapRedBlue).
bool SwapsRedBlue(const Device::State* s, const Surface* surface);

// Makes the device's context current on this thread if it is not. False when it cannot be.
bool Bind(Device* device);
// Drops the device's bindings of a resource that is about to be deleted. `current`: the
// device's context is current here, so GL objects naming the resource can go too.
void ForgetTexture(Device* device, const BaseTexture* texture, bool current);
void ForgetSurface(Device* device, const Surface* surface, bool current);
void ForgetVertexBuffer(Device* device, const VertexBuffer* buffer);
void UseProgram(Device::State* s, GLuint program);
void BindTextureForUpdate(Device::State* s, GLenum target, GLuint name);
// Compiles and links a program; false with the log in `errors` (may be null).
bool BuildProgram(const char* vertexSource, const char* fragmentSource, GLuint* program,
                  std::string* errors);

// Layout of a pre-transformed vertex format: offsets of its elements.
struct VertexLayout {
    unsigned size = 0;
    int diffuseOffset = -1;
    unsigned texCount = 0;
    unsigned texOffset[8] = {};
    unsigned texSize[8] = {};
};
// False when the format is not one this layer draws.
bool DescribeFvf(Dword fvf, VertexLayout* layout);

// The state cache (device_state_cache.cpp).
// Binds the framebuffer of the current render-target set and sets the viewport to target 0.
bool ApplyFramebuffer(Device::State* s);
// Brings GL's fixed state to what the render states say, touching only what differs.
void ApplyRenderStates(Device::State* s);
// Points the vertex attributes at `buffer` from `offset` with the layout of `fvf`.
void ApplyVertexInput(Device::State* s, GLuint buffer, size_t offset, unsigned stride, Dword fvf,
                      const VertexLayout& layout);
// Everything a draw needs except the vertex input.
bool PrepareDraw(Device::State* s);
}  // namespace device_internal

}  // namespace gfx
