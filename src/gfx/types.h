#pragma once

// Value types and state codes of the graphics layer. The numbers are those of the Direct3D 9
// enumerations, so values read from files or logs mean the same thing here.

#include <cstdint>

#include "platform/native_window.h"

namespace gfx {

using Dword = uint32_t;

// Pixel formats.
enum Format : Dword {
    FMT_UNKNOWN = 0,
    FMT_A8R8G8B8 = 21,  // bytes in memory: B, G, R, A
    FMT_X8R8G8B8 = 22,  // bytes in memory: B, G, R, unused (alpha reads as 1)
    FMT_A8B8G8R8 = 32,  // bytes in memory: R, G, B, A
    FMT_D16 = 80,
    FMT_R16F = 111,
    FMT_A16B16G16R16F = 113,  // half floats R, G, B, A
    FMT_R32F = 114,
    FMT_A32B32G32R32F = 116,  // floats R, G, B, A
};

// Resource usage flags.
enum Usage : Dword {
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_WRITEONLY = 0x8,
    USAGE_DYNAMIC = 0x200,
};

enum Pool : Dword { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };

enum ResourceType : Dword { RTYPE_SURFACE = 1, RTYPE_TEXTURE = 3, RTYPE_CUBETEXTURE = 5 };

enum DevType : Dword { DEVTYPE_HAL = 1 };

constexpr unsigned ADAPTER_DEFAULT = 0;
constexpr unsigned SDK_VERSION = 32;

// Behaviour flags of CreateDevice.
enum CreateFlags : Dword {
    CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
};

// Lock flags.
enum LockFlags : Dword { LOCK_READONLY = 0x10, LOCK_DISCARD = 0x2000, LOCK_NOOVERWRITE = 0x1000 };

// Clear flags.
enum ClearFlags : Dword { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

// Render states (the subset this layer carries out; others are kept and read back only).
enum RenderState : Dword {
    RS_ZENABLE = 7,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_LIGHTING = 137,
    RS_COLORWRITEENABLE = 168,
    RS_BLENDOP = 171,
    RS_SCISSORTESTENABLE = 174,
    RS_SEPARATEALPHABLENDENABLE = 206,
    RS_SRCBLENDALPHA = 207,
    RS_DESTBLENDALPHA = 208,
    RS_BLENDOPALPHA = 209,
};
constexpr Dword kRenderStateCount = 256;

enum Blend : Dword {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
};

enum BlendOp : Dword {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};

enum Cmp : Dword {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};

// Culling by winding as seen on the screen (y downwards).
enum Cull : Dword { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };

enum ColorWrite : Dword {
    COLORWRITEENABLE_RED = 1,
    COLORWRITEENABLE_GREEN = 2,
    COLORWRITEENABLE_BLUE = 4,
    COLORWRITEENABLE_ALPHA = 8,
};

// Sampler states.
enum SamplerState : Dword {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_ADDRESSW = 3,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
};

enum TextureFilter : Dword { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };

enum TextureAddress : Dword {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
};

// Texture-stage states (stage 0 drives the drawing without an effect).
enum TextureStageState : Dword {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
};

enum TextureOp : Dword {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
};

enum TextureArg : Dword { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2 };

enum PrimitiveType : Dword {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

enum TransformState : Dword { TS_VIEW = 2, TS_PROJECTION = 3, TS_WORLD = 256 };

// Flexible vertex format bits. Positions are always pre-transformed (x, y, z, rhw in pixels).
enum Fvf : Dword {
    FVF_XYZRHW = 0x004,
    FVF_DIFFUSE = 0x040,
    FVF_TEX1 = 0x100,
    FVF_TEX2 = 0x200,
    FVF_TEX3 = 0x300,
    FVF_TEX4 = 0x400,
    FVF_TEXCOUNT_MASK = 0xF00,
    FVF_TEXCOUNT_SHIFT = 8,
};
// Size code of texture-coordinate set `index` (default is 2 floats).
constexpr Dword FvfTexCoordSize1(unsigned index) {
    return 3u << (index * 2 + 16);
}
constexpr Dword FvfTexCoordSize2(unsigned) {
    return 0u;
}
constexpr Dword FvfTexCoordSize3(unsigned index) {
    return 1u << (index * 2 + 16);
}
constexpr Dword FvfTexCoordSize4(unsigned index) {
    return 2u << (index * 2 + 16);
}

// Cube faces, in the order of cube-map files.
enum CubeFace : Dword {
    CUBEMAP_FACE_POSITIVE_X = 0,
    CUBEMAP_FACE_NEGATIVE_X = 1,
    CUBEMAP_FACE_POSITIVE_Y = 2,
    CUBEMAP_FACE_NEGATIVE_Y = 3,
    CUBEMAP_FACE_POSITIVE_Z = 4,
    CUBEMAP_FACE_NEGATIVE_Z = 5,
};

// Effect Begin flags.
enum FxFlags : Dword { FX_DONOTSAVESTATE = 0x1 };

// Loader defaults: a size of 0 or DEFAULT means "the picture's own", mip levels DEFAULT a
// full chain (this layer makes one level unless asked for more).
constexpr unsigned DEFAULT = 0xFFFFFFFFu;
constexpr unsigned DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr Dword FILTER_NONE = 1;

// ARGB colour word as used by Clear and vertex diffuse colours.
using Color = Dword;
constexpr Color ColorArgb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The parts of the back buffer that changed since the last Present, in back-buffer pixels
// (row 0 at the top); what lies outside them must be as it was then.
struct DirtyRegion {
    const Rect* rects = nullptr;
    uint32_t count = 0;
};

// `r` cut to [0, width) x [0, height); empty (right <= left or bottom <= top) when outside.
constexpr Rect ClipRect(const Rect& r, int32_t width, int32_t height) {
    auto clamp = [](int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; };
    return Rect{clamp(r.left, width), clamp(r.top, height), clamp(r.right, width),
                clamp(r.bottom, height)};
}

struct LockedRect {
    int pitch = 0;  // bytes from one row to the next
    void* bits = nullptr;
};

struct SurfaceDesc {
    Format format = FMT_UNKNOWN;
    ResourceType type = RTYPE_SURFACE;
    Dword usage = 0;
    Pool pool = POOL_DEFAULT;
    unsigned width = 0, height = 0;
};

struct DisplayMode {
    unsigned width = 0, height = 0;
    unsigned refreshRate = 0;
    Format format = FMT_UNKNOWN;
};

// What a device can do, as far as the callers ask.
struct Caps {
    DevType deviceType = DEVTYPE_HAL;
    unsigned adapterOrdinal = 0;
    Dword VertexProcessingCaps = 0;  // 0: the device cannot process vertices
    Dword NumSimultaneousRTs = 0;
    Dword MaxTextureWidth = 0, MaxTextureHeight = 0;
    float MaxPointSize = 1.0f;  // the largest side of a point, in pixels
};

// Presentation parameters of CreateDevice. A width or height of 0 takes the window's client
// size; BackBufferFormat FMT_UNKNOWN takes 8-bit RGBA.
struct PresentParameters {
    unsigned BackBufferWidth = 0, BackBufferHeight = 0;
    Format BackBufferFormat = FMT_UNKNOWN;
    unsigned BackBufferCount = 0;
    Dword MultiSampleType = 0;
    Dword MultiSampleQuality = 0;
    Dword SwapEffect = 0;
    platform::NativeWindow hDeviceWindow = 0;
    bool Windowed = true;
    bool EnableAutoDepthStencil = false;
    Format AutoDepthStencilFormat = FMT_UNKNOWN;
    Dword Flags = 0;
    unsigned FullScreen_RefreshRateInHz = 0;
    Dword PresentationInterval = 0;  // 0: wait for the vertical retrace where there is one
};
constexpr Dword SWAPEFFECT_FLIP = 2;
constexpr Dword PRESENT_INTERVAL_DEFAULT = 0;
constexpr Dword PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// A picture's own description, as the file loaders report it.
struct ImageInfo {
    unsigned Width = 0, Height = 0;
    unsigned Depth = 1;
    unsigned MipLevels = 1;
    Format format = FMT_UNKNOWN;
};

}  // namespace gfx
