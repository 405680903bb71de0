#include "blobs/quads.h"

void DrawTexturedQuad(gfx::Device* device, const QuadRect& t, const QuadRect& p) {
    const TexturedQuadVertex vertices[4] = {
        {p.x0, p.y0, 0.0f, 1.0f, t.x0, t.y0},
        {p.x1, p.y0, 0.0f, 1.0f, t.x1, t.y0},
        {p.x1, p.y1, 0.0f, 1.0f, t.x1, t.y1},
        {p.x0, p.y1, 0.0f, 1.0f, t.x0, t.y1},
    };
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
