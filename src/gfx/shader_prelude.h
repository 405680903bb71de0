#pragma once

// GLSL put before every stage this layer compiles (see docs/effect-format.md).

namespace gfx {

inline constexpr const char kVertexPrelude[] =
    "#version 330 core\n"
    "uniform vec4 gfx_Target;\n"
    "uniform vec4 gfx_PixelScale;\n"
    "layout(location = 0) in vec4 gfx_Position;\n"
    "layout(location = 1) in vec4 gfx_Diffuse;\n"
    "layout(location = 2) in vec4 gfx_TexCoord0;\n"
    "layout(location = 3) in vec4 gfx_TexCoord1;\n"
    "layout(location = 4) in vec4 gfx_TexCoord2;\n"
    "layout(location = 5) in vec4 gfx_TexCoord3;\n"
    "layout(location = 6) in vec4 gfx_TexCoord4;\n"
    "layout(location = 7) in vec4 gfx_TexCoord5;\n"
    "layout(location = 8) in vec4 gfx_TexCoord6;\n"
    "layout(location = 9) in vec4 gfx_TexCoord7;\n"
    // OpenGL's pixel centres: pixel (i, j) covers i..i + 1 and j..j + 1, its centre at
    // (i + 0.5, j + 0.5), so a quad from 0 to W samples a texture of W texels at their centres.
    // gfx_PixelScale maps pixel edges to -1..1: render targets keep row 0 (y = 0) at GL's row
    // 0, a window's framebuffer has it at the top.
    "vec4 gfx_PixelToClip(vec4 p) {\n"
    "    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n"
    "    vec2 ndc = p.xy * gfx_PixelScale.xy + gfx_PixelScale.zw;\n"
    "    return vec4(ndc, p.z * 2.0 - 1.0, 1.0) * w;\n"
    "}\n";

// Target 0 is written through gfx_Output0 by the main of an epilogue, which runs the stage's
// own main (renamed gfx_Main): kFragmentEpilogue as it is, kFragmentEpilogueSwapped with red
// and blue swapped, for targets that keep 8-bit colour so (a fixed swizzle costs software
// renderers nothing; a choice made while drawing would cost every pixel).
inline constexpr const char kFragmentPrelude[] =
    "#version 330 core\n"
    "uniform vec4 gfx_Target;\n"
    "layout(location = 0) out vec4 gfx_Output0;\n"
    "vec4 gfx_Target0 = vec4(0.0);\n"
    "layout(location = 1) out vec4 gfx_Target1;\n"
    "layout(location = 2) out vec4 gfx_Target2;\n"
    "layout(location = 3) out vec4 gfx_Target3;\n"
    "#define main gfx_Main\n";

inline constexpr const char kFragmentEpilogue[] =
    "\n#undef main\n"
    "void main() {\n"
    "    gfx_Main();\n"
    "    gfx_Output0 = gfx_Target0;\n"
    "}\n";

inline constexpr const char kFragmentEpilogueSwapped[] =
    "\n#undef main\n"
    "void main() {\n"
    "    gfx_Main();\n"
    "    gfx_Output0 = gfx_Target0.bgra;\n"
    "}\n";

}  // namespace gfx
