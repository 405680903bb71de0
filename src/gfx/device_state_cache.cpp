// The state cache: render, sampler and texture-stage states kept as values, and brought to
// GL at a draw or clear, touching only what differs from what GL already has (framebuffers,
// fixed state, samplers, texture units, programs, vertex input).

#include <algorithm>
#include <string>

#include "gfx/device.h"
#include "gfx/gl_internal.h"
#include "gfx/shader_prelude.h"

namespace gfx {

namespace {

// A value with no case here gives GL_ALWAYS, so an unknown compare function lets fragments through
// instead of handing GL an enum it would reject.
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

// Serves source and destination factors, for colour and for alpha alike. A colour factor used for
// alpha is fine, because GL then takes its alpha component. A value with no case becomes GL_ONE.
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

// A value with no case falls back to plain addition, which is also GL's initial blend equation.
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

// Mirror and clamp have a GL mode of their own here; other address modes are treated as repeat.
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

}  // namespace

namespace device_internal {

// Program changes have to go through here. A bare glUseProgram elsewhere would leave
// applied.program stale, and the next call could then skip a switch that is needed.
void UseProgram(Device::State* s, GLuint program) {
    if (s->applied.program != program) {
        glUseProgram(program);
        s->applied.program = program;
    }
}

// Leaves the chosen unit active with the texture bound, so the caller's upload calls act on it.
// PrepareDraw's loop stops before this unit and SetTexture refuses it as a stage, which keeps
// uploads and draws apart.
void BindTextureForUpdate(Device::State* s, GLenum target, GLuint name) {
    // Updates go through the last unit so that the units drawing reads keep their bindings.
    constexpr unsigned unit = kMaxStages - 1;
    // The active unit is not part of the applied state, so it is set on each call, even when the
    // texture is already bound here.
    glActiveTexture(GL_TEXTURE0 + unit);
    // A texture unit has a separate binding point for each target, but the cache remembers one
    // target per unit. Clearing the old point first keeps that single record true, for example
    // when a cube map is followed by a 2-D texture.
    if (s->applied.textureTargets[unit] != 0 && s->applied.textureTargets[unit] != target) {
        glBindTexture(s->applied.textureTargets[unit], 0);
    }
    glBindTexture(target, name);
    s->applied.textures[unit] = name;
    s->applied.textureTargets[unit] = target;
}

// Binds the framebuffer of the current render-target set and sets the viewport to target 0.
bool SwapsRedBlue(const Device::State* s, const Surface* surface) {
    // Tells whether the fragment shader must exchange red and blue for this surface. That needs
    // the device-wide flag, one of the two 8-bit formats below, and a surface that is the back
    // buffer or a render target. Other formats keep their channel order.
    if (!s->swapRedBlue || surface == nullptr) {
        return false;
    }
    const Format format = GlAccess::FormatOf(surface);
    return (format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8) &&
           (GlAccess::IsBackBuffer(surface) || (GlAccess::UsageOf(surface) & USAGE_RENDERTARGET));
}

// Binds the framebuffer for the current targets and sets the viewport to the size of target 0. It
// also works out depthBound, swapOutput and flipped, which the render states, the program choice
// and the uniforms read later, so it has to run before them. It returns false when the set of
// targets cannot be drawn to, and marks the framebuffer unknown so that the next call tries again.
bool ApplyFramebuffer(Device::State* s) {
    // The shortcut does not look at the targets. Code that changes them has to put drawFbo back to
    // UINT32_MAX or the viewport width to 0, or drawing goes on into the old framebuffer with the
    // old depthBound, swapOutput and flipped.
    if (s->applied.drawFbo != UINT32_MAX && s->applied.viewportWidth != 0) {
        return true;
    }
    FboKey key;
    unsigned drawBuffers = 0;
    for (unsigned i = 0; i < kMaxRenderTargets; ++i) {
        key.color[i] = GlAccess::AttachmentOf(s->renderTargets[i]);
        if (s->renderTargets[i]) {
            // One bit for each occupied slot: targets 0 and 2 give 1 | 4 = 5. A value of exactly 1
            // means that target 0 is alone.
            drawBuffers |= 1u << i;
        }
    }
    key.depth = GlAccess::AttachmentOf(s->depthStencil);
    s->depthBound = s->depthStencil != nullptr;
    s->swapOutput = SwapsRedBlue(s, s->renderTargets[0]);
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
        // The window's framebuffer has row 0 at the bottom, while the callers count rows from the
        // top. This flag makes the scissor, the front face and the pixel-to-clip uniform turn over
        // together.
        s->flipped = true;
        glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        s->applied.viewportWidth = w;
        s->applied.viewportHeight = h;
        return true;
    }
    s->flipped = false;
    if (key.depth.window) {
        // The window's own depth buffer cannot be attached to a framebuffer object, so a
        // renderbuffer of the device's size stands in for it. It is made on first use and kept for
        // later calls. Depth drawn into it is separate from the window's depth.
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
    // Target 0 is known not to be the window by now, so this catches the window in a later slot,
    // where it cannot be attached next to other images.
    for (const Attachment& a : key.color) {
        if (a.window) {
            s->applied.drawFbo = UINT32_MAX;
            return false;
        }
    }

    Device::State::FboEntry* entry = nullptr;
    // The search also picks the entry to reuse on a miss. An empty slot wins over a used one, and
    // among used slots the one with the smallest lastUse wins. With clocks 7, 3 and 9 and no empty
    // slot, the entry with clock 3 is rebuilt.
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
        // A used entry keeps its GL framebuffer name and only gets new attachments, so a name is
        // generated just for an empty slot.
        if (entry->fbo == 0) {
            glGenFramebuffers(1, &entry->fbo);
        }
        entry->key = key;
        entry->drawBuffers = drawBuffers;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry->fbo);
        // Goes over every colour slot, the empty ones too. Attaching texture 0 detaches what a
        // reused framebuffer had at that point; otherwise an image of the former key would stay
        // attached.
        for (unsigned i = 0; i < kMaxRenderTargets; ++i) {
            const Attachment& a = key.color[i];
            const GLenum point = GL_COLOR_ATTACHMENT0 + i;
            if (a.renderbuffer) {
                glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER,
                                          a.renderbuffer);
            } else {
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point,
                                       a.texture ? a.target : GL_TEXTURE_2D, a.texture, a.level);
            }
        }
        // Renderbuffer 0 detaches the depth buffer, so a set without depth does not inherit one
        // from the entry's former key.
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  key.depth.renderbuffer);
        GLenum buffers[kMaxRenderTargets];
        for (unsigned i = 0; i < kMaxRenderTargets; ++i) {
            // GL_NONE drops the shader output of an empty slot. With drawBuffers = 5, entries 0
            // and 2 name their attachments and entry 1 is GL_NONE.
            buffers[i] = (drawBuffers & (1u << i)) ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        }
        glDrawBuffers(kMaxRenderTargets, buffers);
        // Completeness is checked only when an entry is built; a hit relies on that result. On
        // failure the name is deleted and the slot emptied, so that a later search cannot match a
        // broken framebuffer.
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
    // The clock rises with each pass that gets this far, not with each draw, because the shortcut
    // at the top returns before it.
    entry->lastUse = ++s->fboClock;
    s->applied.drawFbo = entry->fbo;
    glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    s->applied.viewportWidth = w;
    s->applied.viewportHeight = h;
    return true;
}

static void SetEnabled(GLenum cap, bool on) {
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
    // While the applied state is not valid, the comparisons below count as different, whatever the
    // cache holds.
    const bool full = !a.valid;

    // The test is switched off when no depth surface is bound, even if the render state asks for
    // it.
    const bool depthTest = rs[RS_ZENABLE] != 0 && s->depthBound;
    if (full || a.depthTest != depthTest) {
        SetEnabled(GL_DEPTH_TEST, depthTest);
        a.depthTest = depthTest;
    }
    // With the depth test disabled GL neither compares nor writes depth, so the mask and the
    // function have no effect and can wait until the test is on.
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
    if (blend) {
        const bool separate = rs[RS_SEPARATEALPHABLENDENABLE] != 0;
        const GLenum srcRgb = GlBlend(rs[RS_SRCBLEND]);
        const GLenum dstRgb = GlBlend(rs[RS_DESTBLEND]);
        // Without separate alpha blending the alpha factors copy the colour ones, so the states
        // for alpha are ignored, not reset. They count again once the separate mode is switched
        // on.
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
    // Any other cull mode turns culling off, and the face to cull then needs no update.
    const bool cull = cullMode == CULL_CW || cullMode == CULL_CCW;
    if (full || a.cull != cull) {
        SetEnabled(GL_CULL_FACE, cull);
        a.cull = cull;
    }
    if (cull) {
        // With the front face set below, a triangle that is clockwise on the screen is a front
        // face both in render targets and in the window. CULL_CCW therefore drops back faces in
        // either case.
        const GLenum face = cullMode == CULL_CCW ? GL_BACK : GL_FRONT;
        if (full || a.cullFace != face) {
            glCullFace(face);
            a.cullFace = face;
        }
    }

    // Bits above the low four are cut off so that they cannot cause a needless call. The low bits
    // are red, green, blue and alpha in that order: 0x7 writes colour and leaves alpha alone.
    const Dword mask = rs[RS_COLORWRITEENABLE] & 0xF;
    if (full || a.colorMask != mask) {
        glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
        a.colorMask = mask;
    }
    if (rs[RS_SCISSORTESTENABLE] != 0) {
        // Set on every draw: rectangle clears move the scissor too.
        const Rect& r = s->scissorRect;
        // GL measures the scissor from the bottom of a window. With a viewport height of 600 and a
        // rectangle from top 10 to bottom 110, y is 600 - 110 = 490 and the height is 100, so GL
        // rows 490 to 590 are the wanted rows. Render targets have their top at row 0 and use
        // r.top as it is.
        const GLint y = s->flipped ? static_cast<GLint>(a.viewportHeight) - r.bottom : r.top;
        glEnable(GL_SCISSOR_TEST);
        // GL refuses a negative width or height and would keep the old scissor. Clamping to 0
        // makes an inverted rectangle cut everything away.
        glScissor(r.left, y, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
        a.scissor = true;
    } else if (full || a.scissor) {
        glDisable(GL_SCISSOR_TEST);
        a.scissor = false;
    }
    // Drawing flipped into a window turns the winding over.
    const GLenum frontFace = s->flipped ? GL_CW : GL_CCW;
    if (full || a.frontFace != frontFace) {
        glFrontFace(frontFace);
        a.frontFace = frontFace;
    }
    a.valid = true;
}

// Sends the parameters of the sampler objects whose flag SetSamplerState has raised, then lowers
// the flag. The parameters live in the sampler and not in the texture, so binding another texture
// to the unit does not require sending them again.
static void ApplySamplers(Device::State* s) {
    for (unsigned unit = 0; unit < kMaxStages; ++unit) {
        if (!s->samplerDirty[unit]) {
            continue;
        }
        const Dword* st = s->samplerStates[unit];
        const bool linearMin = st[SAMP_MINFILTER] == TEXF_LINEAR;
        GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        // GL folds the filter within a level and the filter between levels into one enum. Linear
        // minification with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST; a mip filter that
        // is neither point nor linear keeps the plain filter, which reads the base level only.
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

// The draw-side counterpart of BindTextureForUpdate, sharing its record of names and targets but
// skipping the work when nothing changes. Name 0 unbinds, and for it the target does not matter if
// the unit is already empty.
static void BindUnit(Device::State* s, unsigned unit, GLenum target, GLuint name) {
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

static GLenum TargetOf(const BaseTexture* texture) {
    return texture->GetType() == RTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// The program that draws without an effect: stage 0 combines texture and diffuse colour.
static ProgramInfo* FixedProgram(Device::State* s) {
    const Dword* tss = s->stageStates[0];
    // Any argument other than the texture is read as the diffuse colour.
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
    // Bits 0-1 hold the colour operation, 2 and 3 its arguments, 4-5 the alpha operation, 6 and 7
    // its arguments, and bit 8 the red-blue swap. Colour as texture times diffuse with alpha from
    // a texture as first argument, second argument diffuse, no swap, is 3 + 4 + 16 + 64 = 87, and
    // writes vec4(texel.rgb * diffuse.rgb, texel.a).
    const uint32_t key = op(tss[TSS_COLOROP]) | arg(tss[TSS_COLORARG1]) << 2 |
                         arg(tss[TSS_COLORARG2]) << 3 | op(tss[TSS_ALPHAOP]) << 4 |
                         arg(tss[TSS_ALPHAARG1]) << 6 | arg(tss[TSS_ALPHAARG2]) << 7 |
                         (s->swapOutput ? 1u : 0u) << 8;
    for (unsigned i = 0; i < s->fixedProgramCount; ++i) {
        if (s->fixedPrograms[i].key == key) {
            return &s->fixedPrograms[i].info;
        }
    }
    // Entries are not evicted, so a full cache refuses new combinations while those already built
    // go on working.
    if (s->fixedProgramCount == kFixedProgramCacheSize) {
        return nullptr;
    }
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
                                 "}\n" +
                                 (key >> 8 ? kFragmentEpilogueSwapped : kFragmentEpilogue);
    GLuint program = 0;
    std::string errors;
    if (!BuildProgram(vertex.c_str(), fragment.c_str(), &program, &errors)) {
        DebugOutput("gfx: fixed-function program failed: %s\n", errors.c_str());
        return nullptr;
    }
    // The slot is taken only after the build has succeeded, so the count never covers an
    // unfinished entry.
    auto& slot = s->fixedPrograms[s->fixedProgramCount++];
    slot.key = key;
    slot.info.program = program;
    slot.info.targetLocation = glGetUniformLocation(program, "gfx_Target");
    slot.info.clipLocation = glGetUniformLocation(program, "gfx_PixelScale");
    // glUniform1i writes to the program in use, so the new program has to be current first. The
    // sampler stays on unit 0, where PrepareDraw binds the stage 0 texture.
    UseProgram(s, program);
    glUniform1i(glGetUniformLocation(program, "gfx_Stage0"), 0);
    return &slot.info;
}

// Uniform values belong to the program object, so each ProgramInfo remembers the size and flip it
// last received. Switching between programs on one target then uploads nothing, while a program
// last used on another target is brought up to date here. The viewport size must already be set,
// as its reciprocals are taken.
static void ApplyProgram(Device::State* s, ProgramInfo* info) {
    UseProgram(s, info->program);
    const float w = static_cast<float>(s->applied.viewportWidth);
    const float h = static_cast<float>(s->applied.viewportHeight);
    const float flip = s->flipped ? 1.0f : 0.0f;
    if (info->uploadedTarget[0] != w || info->uploadedTarget[1] != h ||
        info->uploadedTarget[2] != flip) {
        // A location of -1 means that the linked program does not use the uniform, so there is
        // nothing to send.
        if (info->targetLocation >= 0) {
            glUniform4f(info->targetLocation, w, h, 1.0f / w, 1.0f / h);
        }
        if (info->clipLocation >= 0) {
            // Pixel edges 0..w map to -1..1; a window's framebuffer has its top at +1. GL
            // then decides an edge through pixel centres the other way round, so the picture
            // moves up by a fraction of a pixel: edges on centres (half-way coordinates) cover
            // the same pixels as in render targets (the top row of a quad from y = 0.5 is
            // drawn, its bottom row not). A sixty-fourth of a pixel keeps every texel of a
            // picture drawn 1:1 at its own pixel.
            constexpr float kEdgeShift = 1.0f / 64.0f;
            if (s->flipped) {
                // The first two numbers scale and the last two shift. For w = 800 the scale is
                // 0.0025, which takes x = 400 to 0. The negative y scale puts row 0 at the top,
                // and the shift of 2/64/h in clip space is a sixty-fourth of a pixel upwards.
                glUniform4f(info->clipLocation, 2.0f / w, -2.0f / h, -1.0f,
                            1.0f + 2.0f * kEdgeShift / h);
            } else {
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
    // This has to come before the attribute pointers, because glVertexAttribPointer records the
    // buffer bound at that moment. The binding is tracked apart from attribBuffer, as a buffer can
    // be bound without the attributes pointing at it.
    if (a.arrayBuffer != buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        a.arrayBuffer = buffer;
    }
    if (a.attribBuffer == buffer && a.attribOffset == offset && a.attribStride == stride &&
        a.attribFvf == fvf) {
        return;
    }
    const GLsizei st = static_cast<GLsizei>(stride);
    // With a buffer bound, GL takes the pointer argument as a byte offset into it. A start of 96
    // and a field at 16 within the vertex give 112.
    auto at = [offset](unsigned relative) {
        return reinterpret_cast<const void*>(offset + relative);
    };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, st, at(0));
    if (layout.diffuseOffset >= 0) {
        glEnableVertexAttribArray(1);
        // GL_BGRA as the size reads the bytes in the order blue, green, red, alpha, which is how a
        // colour such as 0xFFFF0000 lies in little-endian memory: 00 00 FF FF, opaque red. GL
        // accepts this size only with normalised values.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st,
                              at(static_cast<unsigned>(layout.diffuseOffset)));
    } else {
        glDisableVertexAttribArray(1);
    }
    // Texture coordinate sets 0 to 7 sit at locations 2 to 9. Sets beyond texCount are disabled,
    // or they would go on reading through the pointers of an earlier layout.
    for (unsigned i = 0; i < 8; ++i) {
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
    if (!ApplyFramebuffer(s)) {
        return false;
    }
    ApplyRenderStates(s);
    ApplySamplers(s);
    ProgramInfo* program = s->effectProgram;
    // An effect's exchanged red and blue come from a second program, used only when target 0 needs
    // it. The fixed program carries the same choice in bit 8 of its key.
    if (program != nullptr && s->swapOutput && program->swapped != nullptr) {
        program = program->swapped;
    }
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
        // Visits all units but the last, which belongs to uploads. A stage without a texture is
        // unbound, so the effect cannot read one left from an earlier draw.
        for (unsigned unit = 0; unit + 1 < kMaxStages; ++unit) {
            const BaseTexture* t = s->textures[unit];
            if (t) {
                BindUnit(s, unit, TargetOf(t), GlAccess::Name(t));
            } else if (s->applied.textures[unit] != 0) {
                BindUnit(s, unit, s->applied.textureTargets[unit], 0);
            }
        }
    }
    ApplyProgram(s, program);
    return true;
}

}  // namespace device_internal

using namespace device_internal;

// ---------------------------------------------------------------------------------------------
// States

bool Device::SetRenderState(RenderState state, Dword value) {
    if (state >= kRenderStateCount) {
        return false;
    }
    state_->renderStates[state] = value;
    return true;
}

// The rectangle is neither clipped nor checked here; ApplyRenderStates deals with inverted ones
// and with the flip. It has no effect until RS_SCISSORTESTENABLE is set.
bool Device::SetScissorRect(const Rect* rect) {
    if (rect == nullptr) {
        return false;
    }
    state_->scissorRect = *rect;
    return true;
}

bool Device::GetRenderState(RenderState state, Dword* value) {
    if (state >= kRenderStateCount || value == nullptr) {
        return false;
    }
    *value = state_->renderStates[state];
    return true;
}

// Raises the flag that ApplySamplers looks for, and only on a real change, so setting the same
// filter before each draw does not send the sampler's parameters again.
bool Device::SetSamplerState(unsigned sampler, SamplerState type, Dword value) {
    if (sampler >= kMaxStages || type >= kSamplerStateCount) {
        return false;
    }
    Dword& slot = state_->samplerStates[sampler][type];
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

// No flag is needed: FixedProgram packs stage 0 into its key afresh on each draw without an
// effect.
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

// Null empties the stage, and a texture of another device is refused. The binding itself waits for
// PrepareDraw, which compares GL names.
bool Device::SetTexture(unsigned stage, BaseTexture* texture) {
    // The last unit is kept for uploads.
    if (stage + 1 >= kMaxStages || (texture && texture->GetDeviceNoRef() != this)) {
        return false;
    }
    state_->textures[stage] = texture;
    return true;
}

// Copies the matrix, so the caller may change its own afterwards. States other than these three
// are refused and leave everything as it was.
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

// On failure the caller's matrix is left untouched.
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
}  // namespace gfx
