#pragma once

// The two screen-space quads drawn without an effect: the logo and the picture background.
// Both draw with the texture already bound to stage 0 and with the blend states as the
// caller set them.

#include "gfx/device.h"
#include "gfx/types.h"

// A rectangle given by two corners: positions in pixels, or texture coordinates.
struct QuadRect {
    float x0, y0, x1, y1;
};

// Vertex of the textured quad: pre-transformed position and one texture-coordinate pair.
struct TexturedQuadVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(TexturedQuadVertex) == 24);
inline constexpr gfx::Dword kTexturedQuadFvf = gfx::FVF_XYZRHW | gfx::FVF_TEX1;

// Vertex of the tinted quad: position, ARGB diffuse colour, texture coordinates.
struct TintedQuadVertex {
    float x, y, z, rhw;
    gfx::Color diffuse;
    float u, v;
};
static_assert(sizeof(TintedQuadVertex) == 28);
inline constexpr gfx::Dword kTintedQuadFvf = gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE | gfx::FVF_TEX1;

// Both build four vertices in fan order (x0, y0 | s0, t0), (x1, y0 | s1, t0),
// (x1, y1 | s1, t1), (x0, y1 | s0, t1) with z 0 and rhw 1, and draw them from memory as a
// triangle fan of two triangles.
void DrawTexturedQuad(gfx::Device* device, const QuadRect& texture, const QuadRect& position);

// States of a texture drawn over the frame through its own alpha (the logo, the frame-rate
// text): clamped addressing, alpha from the texture, source-over blending; binds `texture`.
void SetOverlayStates(gfx::Device* device, gfx::Texture* texture);
void DrawTintedQuad(gfx::Device* device, const QuadRect& texture, const QuadRect& position,
                    gfx::Color color);
