#pragma once
// Qv::EffectMaterialCompiler: turns the effect source of an effect material
// into its run-time description: the shader code text from which each pass's
// GLSL shaders are cut, the samplers, and the techniques with their passes
// (shader function and profile names, OpenGL render states).
//
// An effect source is GLSL code with "// QVBEGIN name" ... "// QVEND"
// sections, then techniques:
//
//   sampler2D diffuseMap;                     // a sampler without states
//   sampler2D envMap = sampler_state { MinFilter = Linear; AddressU = Wrap; };
//   technique Main <string note = "annotations are skipped";> {
//       pass P0 {
//           VertexShader = compile vs_2_0 mainVS();
//           PixelShader = compile ps_2_0 mainPS();
//           QvBlend = blend;  QvDepthTestEnable = true;  QvCullFace = back;
//           BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha);
//           AlphaFunc = float2(Greater, 0.5);  DepthFunc = LEqual;
//       }
//   }
//
// The source is first run through the preprocessor (render/cpptree.h) with
// this platform's macros (QV_OPENGL_ES, QV_GLSL and QV_CgQvMaterial defined,
// the other platforms' undefined); the shader code is the preprocessed text
// up to the first "technique". Results are cached per source text for the
// life of the program: byte-identical sources share one result.
//
// The global compiler is used on the loader thread only; it has no lock.
#include "base/dynamicarray.h"
#include "base/istring.h"
#include "base/purestring.h"
#include "base/staticarray.h"
#include "render/effectmaterialparts.h"

namespace Qv {

class String;
class TextFileMessages;

class EffectMaterialCompiler {
public:
    // This system parses in the OpenGL mode only.
    enum ParseMode : s32 {
        ParseModeDirect3D = 0,
        ParseModeOpenGl = 1,
    };

    // One cached result, keyed by the source's Jenkins state words and CRC-32.
    struct ParserNode {
        u32 key[4] = {0, 0, 0, 0};
        IString shaderCode;
        DynamicArray<EffectMaterialSampler> samplers;
        DynamicArray<EffectMaterialTechnique> techniques;
    };

    EffectMaterialCompiler() = default;
    ~EffectMaterialCompiler() { destroy(); }
    EffectMaterialCompiler(const EffectMaterialCompiler&) = delete;
    EffectMaterialCompiler& operator=(const EffectMaterialCompiler&) = delete;

    // Compiles the source or returns the cached result; the outputs point into
    // the cache and stay valid until destroy. The name (the material's) and
    // the file name (the one messages carry) serve the messages only. A
    // source that does not preprocess or parse is the fatal stop, one line
    // with the material's name and its messages (and the model file's name
    // while one is read).
    void parse(ConstString source, ConstString name, ConstString fileName, ConstString& shaderCode,
               StaticArray<EffectMaterialSampler>& samplers, StaticArray<EffectMaterialTechnique>& techniques);

    // The same without the stop: the cached result, or null after the
    // messages have been added (nothing is cached then).
    const ParserNode* compile(ConstString source, ConstString fileName, TextFileMessages& messages);

    // The preprocessing step alone: parse, resolve the platform macros,
    // simplify, print. False after messages.
    static bool preprocess(ConstString source, String& out, TextFileMessages& messages);

    // The effect parser: fills the arrays from preprocessed text. False after
    // a message; only the OpenGL mode exists.
    static bool parse(ParseMode mode, ConstString text, DynamicArray<EffectMaterialSampler>& samplers,
                      DynamicArray<EffectMaterialTechnique>& techniques, TextFileMessages& messages);

    // Frees the cache.
    void destroy();
    s32 getCacheSize() const { return m_nodes.getCount(); }

    // The printable names of render-state and sampler-state ids (tools).
    static const char* glStateName(u32 id);
    static const char* samplerStateName(u32 id);

private:
    DynamicArray<ParserNode*> m_nodes;
};

// The compiler of the effect materials; its cache is freed at engine shutdown.
extern EffectMaterialCompiler effectMaterialCompiler;

} // namespace Qv
