#pragma once

// Parser of the effect source format (docs/effect-format.md). Pure text work, no GL: the
// effect builder compiles what it yields.

#include <string>
#include <string_view>
#include <vector>

#include "gfx/types.h"

namespace gfx::effect_source {

enum class ParameterType { Texture2D, TextureCube, Matrix };

constexpr unsigned kSamplerStates = 14;

struct Parameter {
    std::string name;
    ParameterType type = ParameterType::Matrix;
    Dword sampler[kSamplerStates] = {};    // by SamplerState code
    bool samplerSet[kSamplerStates] = {};  // states the declaration names
};

struct GlslBlock {
    std::string name;  // empty for shared code
    bool vertex = false;
    int line = 1;  // line of the block's first character in the source
    std::string code;
};

struct StateValue {
    RenderState state;
    Dword value;
};

struct Pass {
    std::string name;
    std::string vertex, fragment;  // stage names
    std::vector<StateValue> states;
};

struct Technique {
    std::string name;
    std::vector<Pass> passes;
};

struct Source {
    std::vector<Parameter> parameters;
    std::vector<GlslBlock> shared;
    std::vector<GlslBlock> stages;
    std::vector<Technique> techniques;

    const GlslBlock* FindStage(const std::string& name, bool vertex) const;
};

// False with a message naming the line on the first error.
bool Parse(std::string_view text, Source* source, std::string* error);

}  // namespace gfx::effect_source
