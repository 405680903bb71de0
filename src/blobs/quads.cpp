/*
 * Builds screen-space rectangles on the stack and hands them to the device as fans, and sets the
 * states for a texture laid over the frame by its alpha. Those states and the texture have to be
 * set before the quad is drawn.
 */
#include "blobs/quads.h"

void DrawTexturedQuad(gfx::Device* device, const QuadRect& t, const QuadRect& p) {
    const TexturedQuadVertex vertices[4] = {
        {p.x0, p.y0, 0.0f, 1.0f, t.x0, t.y0},
        {p.x1, p.y0, 0.0f, 1.0f, t.x1, t.y0},
        {p.x1, p.y1, 0.0f, 1.0f, t.x1, t.y1},
        {p.x0, p.y1, 0.0f, 1.0f, t.x0, t.y1},
    };
    // The format must describe the same struct whose size is passed as the stride, or the device
    // reads fields at wrong offsets.
    device->SetFVF(kTexturedQuadFvf);
    device->DrawPrimitiveUP(gfx::PT_TRIANGLEFAN, 2, vertices, sizeof(TexturedQuadVertex));
}

void DrawTintedQuad(gfx::Device* device, const QuadRect& t, const QuadRect& p, gfx::Color color) {
    const TintedQuadVertex vertices[4] = {
        {p.x0, p.y0, 0.0f, 1.0f, color, t.x0, t.y0},
        {p.x1, p.y0, 0.0f, 1.0f, color, t.x1, t.y0},
        {p.x1, p.y1, 0.0f, 1.0f, color, t.x1, t.y1},
        {p.x0, p.y1, 0.0f, 1.0f, color, t.x0, t.y1},
    };
    device->SetFVF(kTintedQuadFvf);
    device->DrawPrimitiveUP(gfx::PT_TRIANGLEFAN, 2, vertices, sizeof(TintedQuadVertex));
}

void SetOverlayStates(gfx::Device* device, gfx::Texture* texture) {
    device->SetSamplerState(0, gfx::SAMP_ADDRESSU, gfx::TADDRESS_CLAMP);
    device->SetSamplerState(0, gfx::SAMP_ADDRESSV, gfx::TADDRESS_CLAMP);
    device->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_TEXTURE);
    // Nothing here is restored afterwards: later draws inherit the blending and clamping until
    // they set their own.
    device->SetRenderState(gfx::RS_ALPHABLENDENABLE, true);
    device->SetRenderState(gfx::RS_SRCBLEND, gfx::BLEND_SRCALPHA);
    device->SetRenderState(gfx::RS_DESTBLEND, gfx::BLEND_INVSRCALPHA);
    device->SetTexture(0, texture);
}
