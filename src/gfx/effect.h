#pragma once

// Effects: named parameters, techniques made of passes, each pass a GLSL program with the
// render states it sets. The source format is described in docs/effect-format.md.
//
// Use, per draw group:
//   effect->SetTechnique(technique);
//   effect->Begin(&passes, 0);           // flags 0: End restores the states the passes set
//   for (p...) { effect->BeginPass(p); draw...; effect->EndPass(); }
//   effect->End();
// Parameter values stay until set again. Values set inside a pass reach the program at
// CommitChanges (or the next BeginPass).

#include <cstddef>
#include <string>

#include "gfx/maths.h"
#include "gfx/texture.h"
#include "gfx/types.h"
#include "gfx/unknown.h"

namespace gfx {

class Device;

struct EffectParameter;
struct EffectTechnique;
using ParameterHandle = const EffectParameter*;
using TechniqueHandle = const EffectTechnique*;

class Effect : public Unknown {
  public:
    // Null when there is no technique / parameter of that name.
    TechniqueHandle GetTechniqueByName(const char* name) const;
    ParameterHandle GetParameterByName(const char* name) const;

    bool SetTechnique(TechniqueHandle technique);
    bool SetTechnique(const char* name);

    // False when the parameter is missing or of another type. A texture parameter accepts
    // null (unbinds) and keeps no reference: release a texture only after the draws using it.
    bool SetTexture(const char* name, BaseTexture* texture);
    bool SetTexture(ParameterHandle parameter, BaseTexture* texture);
    bool SetMatrix(const char* name, const Matrix* matrix);
    bool SetMatrix(ParameterHandle parameter, const Matrix* matrix);

    // Starts the current technique; *passes receives its pass count.
    bool Begin(unsigned* passes, Dword flags);
    // Applies pass `pass`: its program, render states, textures and matrices.
    bool BeginPass(unsigned pass);
    // Applies parameter changes made since BeginPass.
    bool CommitChanges();
    bool EndPass();
    bool End();

    Device* GetDeviceNoRef() const { return device_; }

    struct Impl;

  private:
    friend bool CreateEffect(Device*, const void*, size_t, Dword, Effect**, std::string*);
    Effect(Device* device, Impl* impl);
    ~Effect() override;

    Device* device_;  // holds a reference
    Impl* impl_;
};

// Builds an effect from source bytes. False on a syntax error, a GLSL compile or link error,
// or a missing device; `errors` (may be null) receives the messages.
bool CreateEffect(Device* device, const void* data, size_t length, Dword flags, Effect** effect,
                  std::string* errors = nullptr);

}  // namespace gfx
