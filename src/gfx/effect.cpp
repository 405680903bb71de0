/*
 * Turns effect source text into linked GLSL programs and drives the device through their passes.
 * CreateEffect parses the text, gives texture parameters their units, links a program for each
 * distinct pair of stages and gathers which states the passes touch. Setters then only store
 * values in Impl; BeginPass and CommitChanges hand them to the device and to GL through
 * ApplyParameters. Calls nest as Begin, BeginPass, draws, EndPass, End, tracked by `begun` and
 * `activePass`, and a call out of order returns false. Handles and the device's `effectProgram`
 * point into Impl's vectors, so these must not grow or shrink once the effect exists.
 */
#include "gfx/effect.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/effect_source.h"
#include "gfx/gl_internal.h"
#include "gfx/shader_prelude.h"

namespace gfx {

using namespace device_internal;

// A declared parameter with its current value. `unit` tells the two kinds apart: 0 or more means
// `texture` and the sampler values count, -1 means `matrix` and `version` do.
struct EffectParameter {
    effect_source::Parameter source;
    int unit = -1;  // texture unit of a texture parameter
    // Borrowed: SetTexture stores the pointer without adding a reference.
    BaseTexture* texture = nullptr;
    Matrix matrix;
    uint32_t version = 0;  // counts SetMatrix calls
};

// Passes are reached through const technique handles; what drawing updates is mutable.
struct EffectPass {
    mutable ProgramInfo info;
    std::vector<effect_source::StateValue> states;
    std::vector<GLint> matrixLocations;             // per parameter; -1 when unused
    mutable std::vector<uint32_t> uploadedVersion;  // per parameter
    // The program writing red and blue swapped (info.swapped points at its info), on a device
    // that keeps 8-bit colour so; its matrices are uploaded with this pass's.
    std::unique_ptr<EffectPass> swapped;
};

// `touched` and `saved` run in parallel: `saved[i]` is the device's value of `touched[i]`. `saved`
// is mutable because Begin fills it through the const `current` pointer.
struct EffectTechnique {
    std::string name;
    std::vector<EffectPass> passes;
    std::vector<RenderState> touched;  // every state a pass sets, once
    mutable std::vector<Dword> saved;  // their device values at Begin
};

// A sampler state that a texture parameter sets, on its unit.
struct TouchedSampler {
    unsigned unit;
    SamplerState state;
};

// `savedSamplers` is parallel to `touchedSamplers`. Both cover the whole effect rather than one
// technique, since every pass applies all texture parameters.
struct Effect::Impl {
    std::vector<EffectParameter> parameters;
    std::vector<TouchedSampler> touchedSamplers;  // every sampler state the parameters set
    std::vector<Dword> savedSamplers;             // their device values at Begin
    std::vector<EffectTechnique> techniques;
    std::vector<GLuint> programs;  // owned; passes share them
    const EffectTechnique* current = nullptr;
    bool begun = false;
    bool saveState = false;
    // Index into the current technique's passes, or -1 outside BeginPass and EndPass.
    int activePass = -1;
};

namespace {

// Yields one uniform line per parameter, such as "uniform mat4 world;" for a matrix named world.
// The text goes into both stages of every program, so effect code uses parameters without
// declaring them.
std::string Declarations(const std::vector<EffectParameter>& parameters) {
    std::string text;
    for (const EffectParameter& p : parameters) {
        switch (p.source.type) {
            case effect_source::ParameterType::Texture2D:
                text += "uniform sampler2D ";
                break;
            case effect_source::ParameterType::TextureCube:
                text += "uniform samplerCube ";
                break;
            case effect_source::ParameterType::Matrix:
                text += "uniform mat4 ";
                break;
        }
        text += p.source.name + ";\n";
    }
    return text;
}

std::string Block(const effect_source::GlslBlock& block) {
    return "#line " + std::to_string(block.line) + "\n" + block.code + "\n";
}

// Pushes all parameter values for `pass`. Textures and sampler states go through the device's
// setters each time; matrices are uploaded only where the program has the uniform and holds an
// older version. The device's context must be current, which both callers ensure with Bind.
void ApplyParameters(Device* device, Effect::Impl* impl, const EffectPass& pass) {
    Device::State* s = GlAccess::StateOf(device);
    for (size_t i = 0; i < impl->parameters.size(); ++i) {
        EffectParameter& p = impl->parameters[i];
        if (p.unit >= 0) {
            const unsigned unit = static_cast<unsigned>(p.unit);
            device->SetTexture(unit, p.texture);
            // Indexes the parser's arrays, sized by effect_source::kSamplerStates, with
            // kSamplerStateCount. Both are 14 and must stay equal.
            for (unsigned state = 0; state < kSamplerStateCount; ++state) {
                if (p.source.samplerSet[state]) {
                    device->SetSamplerState(unit, static_cast<SamplerState>(state),
                                            p.source.sampler[state]);
                }
            }
        } else {
            // Visits the pass's program and then its swapped twin, if there is one. Which of them
            // draws depends on render target 0, which may change within the pass, so both must
            // hold the current matrices.
            for (const EffectPass* program = &pass; program != nullptr;
                 program = program->swapped.get()) {
                if (program->matrixLocations[i] >= 0 && program->uploadedVersion[i] != p.version) {
                    // glUniform calls write to the program in use, so it has to be selected before
                    // the upload.
                    UseProgram(s, program->info.program);
                    // Row-major upload: in GLSL, v * M is the row-vector product v x M.
                    glUniformMatrix4fv(program->matrixLocations[i], 1, GL_TRUE, &p.matrix.m[0][0]);
                    program->uploadedVersion[i] = p.version;
                }
            }
        }
    }
}

}  // namespace

// Works in stages that each return false with *effect null: parse, bind the context, lay out the
// parameters, build programs, record passes. Up to the first program, dropping `impl` is cleanup
// enough; after that GL programs exist too, and buildProgram releases them when it fails.
bool CreateEffect(Device* device, const void* data, size_t length, Dword, Effect** effect,
                  std::string* errors) {
    if (effect == nullptr) {
        return false;
    }
    *effect = nullptr;
    if (device == nullptr || data == nullptr || length == 0) {
        if (errors)
            *errors = "no device or no source";
        return false;
    }
    effect_source::Source source;
    std::string parseErrors;
    if (!effect_source::Parse(std::string_view(static_cast<const char*>(data), length), &source,
                              &parseErrors)) {
        if (errors)
            *errors = parseErrors;
        return false;
    }
    if (!Bind(device)) {
        if (errors)
            *errors = "the device's context is in use on another thread";
        return false;
    }

    // Frees the struct on early returns, but not the GL programs named in it; those need
    // `release`.
    auto impl = std::make_unique<Effect::Impl>();
    int nextUnit = 0;
    for (const auto& p : source.parameters) {
        EffectParameter parameter;
        parameter.source = p;
        if (p.type != effect_source::ParameterType::Matrix) {
            // Units follow declaration order among texture parameters: for texture, matrix,
            // texture they are 0, -1 and 1.
            parameter.unit = nextUnit++;
        }
        MatrixIdentity(&parameter.matrix);
        impl->parameters.push_back(parameter);
        // A matrix parameter has unit -1, so the loop condition ends this at once for it.
        for (unsigned state = 0; parameter.unit >= 0 && state < kSamplerStateCount; ++state) {
            if (parameter.source.samplerSet[state]) {
                impl->touchedSamplers.push_back(
                    {static_cast<unsigned>(parameter.unit), static_cast<SamplerState>(state)});
            }
        }
    }
    impl->savedSamplers.resize(impl->touchedSamplers.size());
    if (nextUnit >= static_cast<int>(kMaxStages)) {
        if (errors)
            *errors = "too many texture parameters";
        return false;
    }

    const std::string declarations = Declarations(impl->parameters);
    std::string shared;
    for (const auto& block : source.shared) {
        shared += Block(block);
    }
    // Programs already linked, keyed by their pair of stage names. `swapped` is 0 when the device
    // keeps the usual colour order.
    struct Built {
        std::string vertex, fragment;
        GLuint program, swapped;
    };
    std::vector<Built> built;
    auto release = [&impl]() {
        for (GLuint program : impl->programs) {
            glDeleteProgram(program);
        }
    };
    Device::State* s = GlAccess::StateOf(device);
    std::string log;
    // Builds the program of a pass's stages with `epilogue`, its samplers on their units.
    auto buildProgram = [&](const effect_source::Technique& t, const effect_source::Pass& p,
                            const char* epilogue, GLuint* program) {
        // Declarations come before shared code, and shared code before the stage, because GLSL
        // needs names declared before their use.
        const std::string vs = std::string(kVertexPrelude) + declarations + shared +
                               Block(*source.FindStage(p.vertex, true));
        const std::string fs = std::string(kFragmentPrelude) + declarations + shared +
                               Block(*source.FindStage(p.fragment, false)) + epilogue;
        std::string stageErrors;
        if (!BuildProgram(vs.c_str(), fs.c_str(), program, &stageErrors)) {
            // Deletes the programs of earlier passes as well, including the normal one when its
            // swapped twin fails. The failed program is not in the list yet.
            release();
            if (errors) {
                *errors = "technique " + t.name + ", pass " + p.name + ": " + stageErrors;
            }
            return false;
        }
        // Recorded right after linking, so that a later failure or the effect's destructor deletes
        // it.
        impl->programs.push_back(*program);
        // glUniform1i acts on the program in use. A parameter's unit never changes, so setting the
        // sampler uniforms once here is enough.
        UseProgram(s, *program);
        for (const EffectParameter& parameter : impl->parameters) {
            if (parameter.unit >= 0) {
                const GLint location =
                    glGetUniformLocation(*program, parameter.source.name.c_str());
                // The location is -1 when the linked program does not use the parameter.
                if (location >= 0) {
                    glUniform1i(location, parameter.unit);
                }
            }
        }
        return true;
    };
    // A pass of `program`: its uniforms' places.
    auto passOf = [&impl](GLuint program) {
        auto pass = std::make_unique<EffectPass>();
        pass->info.program = program;
        pass->info.targetLocation = glGetUniformLocation(program, "gfx_Target");
        pass->info.clipLocation = glGetUniformLocation(program, "gfx_PixelScale");
        for (const EffectParameter& parameter : impl->parameters) {
            pass->matrixLocations.push_back(
                parameter.source.type == effect_source::ParameterType::Matrix
                    ? glGetUniformLocation(program, parameter.source.name.c_str())
                    : -1);
            // Differs from the starting `version` of 0, so the first BeginPass uploads a matrix
            // even if it was never set and is still the identity.
            pass->uploadedVersion.push_back(UINT32_MAX);
        }
        return pass;
    };

    for (const auto& t : source.techniques) {
        EffectTechnique technique;
        technique.name = t.name;
        for (const auto& p : t.passes) {
            GLuint program = 0, swapped = 0;
            // Passes naming the same two stages share a program: if two passes both use vertex
            // stage A and fragment stage B, they are linked once. Each pass still gets its own
            // locations and upload versions.
            for (const Built& b : built) {
                if (b.vertex == p.vertex && b.fragment == p.fragment) {
                    program = b.program;
                    swapped = b.swapped;
                }
            }
            if (program == 0) {
                if (!buildProgram(t, p, kFragmentEpilogue, &program) ||
                    (s->swapRedBlue && !buildProgram(t, p, kFragmentEpilogueSwapped, &swapped))) {
                    return false;
                }
                built.push_back({p.vertex, p.fragment, program, swapped});
            }
            EffectPass pass = std::move(*passOf(program));
            if (swapped != 0) {
                pass.swapped = passOf(swapped);
                // Points into the heap object held by `pass.swapped`, so the address stays good
                // when the pass is moved into the vector below.
                pass.info.swapped = &pass.swapped->info;
            }
            pass.states = p.states;
            // Collects each state once per technique. If two passes set the same state, Begin
            // saves one value for it, taken before either pass ran.
            for (const auto& state : p.states) {
                bool known = false;
                for (RenderState r : technique.touched) {
                    known = known || r == state.state;
                }
                if (!known) {
                    technique.touched.push_back(state.state);
                }
            }
            technique.passes.push_back(std::move(pass));
        }
        technique.saved.resize(technique.touched.size());
        impl->techniques.push_back(std::move(technique));
    }
    // The first technique is selected by default. Without any, `current` is null and Begin returns
    // false.
    impl->current = impl->techniques.empty() ? nullptr : &impl->techniques.front();
    *effect = new Effect(device, impl.release());
    return true;
}

Effect::Effect(Device* device, Impl* impl) : device_(device), impl_(impl) {
    device_->AddRef();
}

// GL programs are deleted only with the context current. The device's records of them are cleared
// first: GL may give a deleted name to a new program, which `applied.program` would then mistake
// for the one in use, and `effectProgram` would point into freed memory.
Effect::~Effect() {
    if (Bind(device_)) {
        Device::State* s = GlAccess::StateOf(device_);
        for (GLuint program : impl_->programs) {
            if (s->applied.program == program) {
                s->applied.program = 0;
            }
            for (const auto& technique : impl_->techniques) {
                for (const auto& pass : technique.passes) {
                    if (s->effectProgram == &pass.info) {
                        s->effectProgram = nullptr;
                    }
                }
            }
            glDeleteProgram(program);
        }
    }
    delete impl_;
    device_->Release();
}

// Returns the address of the vector element, valid as long as the effect lives. With duplicate
// names the first one wins.
TechniqueHandle Effect::GetTechniqueByName(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& technique : impl_->techniques) {
        if (technique.name == name) {
            return &technique;
        }
    }
    return nullptr;
}

ParameterHandle Effect::GetParameterByName(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& parameter : impl_->parameters) {
        if (parameter.source.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

// Refused between Begin and End, because End restores the states listed by `current`. Comparing
// addresses also rejects a handle from another effect.
bool Effect::SetTechnique(TechniqueHandle technique) {
    if (technique == nullptr || impl_->begun) {
        return false;
    }
    for (const auto& own : impl_->techniques) {
        if (&own == technique) {
            impl_->current = technique;
            return true;
        }
    }
    return false;
}

bool Effect::SetTechnique(const char* name) {
    return SetTechnique(GetTechniqueByName(name));
}

bool Effect::SetTexture(const char* name, BaseTexture* texture) {
    return SetTexture(GetParameterByName(name), texture);
}

bool Effect::SetTexture(ParameterHandle parameter, BaseTexture* texture) {
    if (parameter == nullptr || parameter->unit < 0) {
        return false;
    }
    const bool cube = parameter->source.type == effect_source::ParameterType::TextureCube;
    // The texture's kind must match the declaration: a cube texture for a 2D parameter gives true
    // != false and is refused. So is a texture of another device.
    if (texture && ((texture->GetType() == RTYPE_CUBETEXTURE) != cube ||
                    texture->GetDeviceNoRef() != device_)) {
        return false;
    }
    // The handle came from this effect, so it names one of its own parameters.
    const_cast<EffectParameter*>(parameter)->texture = texture;
    return true;
}

bool Effect::SetMatrix(const char* name, const Matrix* matrix) {
    return SetMatrix(GetParameterByName(name), matrix);
}

bool Effect::SetMatrix(ParameterHandle parameter, const Matrix* matrix) {
    if (parameter == nullptr || matrix == nullptr ||
        parameter->source.type != effect_source::ParameterType::Matrix) {
        return false;
    }
    auto* p = const_cast<EffectParameter*>(parameter);
    p->matrix = *matrix;
    // Marks the copies in all programs as outdated. Nothing reaches GL here; the next
    // ApplyParameters of a pass sees the differing version and uploads.
    ++p->version;
    return true;
}

// Saves device values before any pass changes them, unless FX_DONOTSAVESTATE is given. Applies
// nothing itself. Bound textures are not saved, so those of the last pass stay bound after End.
bool Effect::Begin(unsigned* passes, Dword flags) {
    const EffectTechnique* technique = impl_->current;
    if (technique == nullptr || impl_->begun) {
        return false;
    }
    impl_->saveState = (flags & FX_DONOTSAVESTATE) == 0;
    if (impl_->saveState) {
        for (size_t i = 0; i < technique->touched.size(); ++i) {
            device_->GetRenderState(technique->touched[i], &technique->saved[i]);
        }
        for (size_t i = 0; i < impl_->touchedSamplers.size(); ++i) {
            const TouchedSampler& t = impl_->touchedSamplers[i];
            device_->GetSamplerState(t.unit, t.state, &impl_->savedSamplers[i]);
        }
    }
    impl_->begun = true;
    impl_->activePass = -1;
    if (passes) {
        *passes = static_cast<unsigned>(technique->passes.size());
    }
    return true;
}

bool Effect::BeginPass(unsigned pass) {
    // Bind comes last, so a call that is out of order or out of range does not touch the context.
    if (!impl_->begun || impl_->activePass >= 0 || pass >= impl_->current->passes.size() ||
        !Bind(device_)) {
        return false;
    }
    const EffectPass& p = impl_->current->passes[pass];
    for (const auto& state : p.states) {
        device_->SetRenderState(state.state, state.value);
    }
    ApplyParameters(device_, impl_, p);
    // Draws use this program until EndPass clears the pointer. It refers to the pass inside Impl,
    // not to a copy.
    GlAccess::StateOf(device_)->effectProgram = &p.info;
    impl_->activePass = static_cast<int>(pass);
    return true;
}

// Runs the same step as BeginPass without the render states, so states changed by hand inside the
// pass survive, while the sampler states the parameters declare are set again.
bool Effect::CommitChanges() {
    if (impl_->activePass < 0 || !Bind(device_)) {
        return false;
    }
    const EffectPass& p = impl_->current->passes[static_cast<size_t>(impl_->activePass)];
    ApplyParameters(device_, impl_, p);
    return true;
}

bool Effect::EndPass() {
    if (impl_->activePass < 0) {
        return false;
    }
    impl_->activePass = -1;
    GlAccess::StateOf(device_)->effectProgram = nullptr;
    return true;
}

// Closes a pass left open, then writes back what Begin saved, in the same index order. This relies
// on `current` being unchanged since Begin, which SetTechnique ensures.
bool Effect::End() {
    if (!impl_->begun) {
        return false;
    }
    if (impl_->activePass >= 0) {
        EndPass();
    }
    const EffectTechnique* technique = impl_->current;
    if (impl_->saveState) {
        for (size_t i = 0; i < technique->touched.size(); ++i) {
            device_->SetRenderState(technique->touched[i], technique->saved[i]);
        }
        for (size_t i = 0; i < impl_->touchedSamplers.size(); ++i) {
            const TouchedSampler& t = impl_->touchedSamplers[i];
            device_->SetSamplerState(t.unit, t.state, impl_->savedSamplers[i]);
        }
    }
    impl_->begun = false;
    return true;
}

}  // namespace gfx
