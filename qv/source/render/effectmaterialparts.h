#pragma once
// The parts of an effect material that the effect compiler also produces:
// samplers, techniques and passes (Qv::EffectMaterial names them Sampler,
// Technique and Pass).
//
// A technique is a list of passes; a pass is one GLSL ES program with fixed
// render states. Render states are (id, value) pairs in the numbering of the
// effect compiler: 1 face culling (0 none, 1 back faces, 2 front faces),
// 2 depth test, 3 depth writing, 4 blending, 5 alpha test, 6 blend function
// (source factor x 65536 + destination factor), 7 depth function, 8 alpha
// function and reference. Sampler states use their own numbering (AddressU 1
// to MaxAnisotropy 9).
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"
#include "base/istring.h"
#include "render/shaderparameter.h"

namespace Qv {

struct EffectStatePair {
    u32 id = 0;
    u32 value = 0;

    friend bool operator==(const EffectStatePair& a, const EffectStatePair& b)
    {
        return a.id == b.id && a.value == b.value;
    }
    friend bool operator!=(const EffectStatePair& a, const EffectStatePair& b) { return !(a == b); }
};

// Render-state ids of passes.
enum EffectGlState : u32 {
    EffectStateCullFace = 1,
    EffectStateDepthTest = 2,
    EffectStateDepthWrite = 3,
    EffectStateBlend = 4,
    EffectStateAlphaTest = 5,
    EffectStateBlendFunc = 6,
    EffectStateDepthFunc = 7,
    EffectStateAlphaFunc = 8,
};

// Sampler-state ids.
enum EffectSamplerState : u32 {
    EffectSamplerAddressU = 1,
    EffectSamplerAddressV = 2,
    EffectSamplerAddressW = 3,
    EffectSamplerMagFilter = 4,
    EffectSamplerMinFilter = 5,
    EffectSamplerMipFilter = 6,
    EffectSamplerMipMapLodBias = 7,
    EffectSamplerMaxMipLevel = 8,
    EffectSamplerMaxAnisotropy = 9,
};

// Samplers are carried, copied and compared; texture filtering and wrapping
// come with the texture.
class EffectMaterialSampler {
public:
    IString m_name;
    DynamicArray<EffectStatePair> m_states;
};

class EffectMaterialPass {
public:
    EffectMaterialPass() = default;
    // A copy takes one more pool use of each code span.
    EffectMaterialPass(const EffectMaterialPass& other);
    EffectMaterialPass(EffectMaterialPass&& other) noexcept;
    EffectMaterialPass& operator=(const EffectMaterialPass& other);
    EffectMaterialPass& operator=(EffectMaterialPass&& other) noexcept;
    // Returns both code spans to the pool.
    ~EffectMaterialPass();

    // Replaces a code span by the pool's copy of the bytes (the old one goes back).
    void setVertexCode(StaticArray<u8> code);
    void setFragmentCode(StaticArray<u8> code);

    IString m_name;
    // The program code, held in the effect code pool (empty until resolved),
    // and the programs' parameters from the shader-program component.
    StaticArray<u8> m_vertexCode;
    Array<ShaderParameter> m_vertexParameters;
    StaticArray<u8> m_fragmentCode;
    Array<ShaderParameter> m_fragmentParameters;
    // States from the model file's state blob (compared, not applied); the
    // effect compiler keeps its compiled states here too.
    DynamicArray<EffectStatePair> m_fileStates;
    // The pass's "VertexShader" and "PixelShader" statements: the functions
    // name the sections of the shader code that become its GLSL shaders.
    IString m_vertexFunction;
    IString m_vertexProfile;
    IString m_pixelFunction;
    IString m_pixelProfile;
    // The render states that drawing applies.
    DynamicArray<EffectStatePair> m_glStates;

    // The entries of the model file's components that the record names,
    // kept until the material resolves them.
    u32 m_vertexProgramIndex = 0;
    u32 m_fragmentProgramIndex = 0;
    u32 m_stateBlobIndex = 0;

private:
    void copyFrom(const EffectMaterialPass& other);
    void releaseCode();
};

class EffectMaterialTechnique {
public:
    // The last pass restores states: it is not drawn; end applies its states.
    static constexpr u32 flagRestorePass = 1u << 0;
    // The technique blends: its surfaces are drawn far to near.
    static constexpr u32 flagBlended = 1u << 1;
    static constexpr s32 modeCount = 16;

    // A technique without a name is a placeholder without passes.
    IString m_name;
    u32 m_flags = 0;
    // The technique that draws for each mode (entry 0 is this technique).
    u8 m_modeMap[modeCount] = {};
    DynamicArray<EffectMaterialPass> m_passes;

    void setModeMapTo(u8 index)
    {
        for (u8& entry : m_modeMap)
            entry = index;
    }
};

} // namespace Qv
