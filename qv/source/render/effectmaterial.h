#pragma once
// Qv::EffectMaterial (type 20552, "EffectMaterial"): the material of almost
// every surface of a model. A set of techniques, each a list of passes (one
// GLSL ES program with fixed render states per pass), and a list of named
// parameters (numbers, colours, matrices, textures, references to scene
// nodes and lights) that are uploaded as uniforms before drawing.
//
// Effect materials come from model files. The record names the compiled
// program codes kept in the model's shader-program component (45568), the
// per-pass state blobs and the effect source kept in its raw-blob component
// (45311), and carries the parameters with their values. Resolving runs the
// effect source through the effect compiler, which gives the shader code
// text and each pass's shader functions and OpenGL render states.
//
// Three levels of sharing: program codes live once in the process-wide code
// pool (render/effectcodepool.h); the compiler caches its result per source
// text; and the material repository groups materials with equal programs,
// states and parameter layout into one prototype, so that the scene draws
// runs of surfaces with equal prototype and equal parameter values inside
// one begin/end bracket.
//
// The draw mode of begin, beginPass, sortHint and end carries the mode
// (0 to 15) in bits 4 to 7 and the pass in bits 0 to 3; the technique that
// draws is the one the current technique's mode map names for the mode.
//
// Order of use: created from a model file (loader thread), resolveReferences,
// resolveBitmapReferences, upload and drawing (main thread), removeFrom,
// destruction.
#include "base/dynamicarray.h"
#include "base/istring.h"
#include "base/staticarray.h"
#include "render/effectmaterialparts.h"
#include "render/passparameters.h"
#include "scene/animatable.h"
#include "scene/modelmaterial.h"

namespace Qv {

class String;
class Texture;

namespace Fp {
class DirectionalLight;
class Model;
class Space;
} // namespace Fp

class EffectMaterial_creator : public Material_creator {
public:
    Material* create(InputStream& stream, ModelMeta& meta) const override;
};

class EffectMaterial
    : public TypeInfoableDerived<Fp::kTypeEffectMaterial, Material, EffectMaterial, EffectMaterial_creator>,
      public Animatable {
public:
    using Sampler = EffectMaterialSampler;
    using Technique = EffectMaterialTechnique;
    using Pass = EffectMaterialPass;

    enum ParameterType : u32 {
        ParameterInteger = 0,
        ParameterFloat = 1,
        ParameterFloat4 = 2,
        ParameterMatrix3x4 = 3, // and 4
        ParameterMatrix4x4 = 5, // and 6
        ParameterBool = 7,
        ParameterTexture = 8,
        ParameterNodeDirection = 9,
        ParameterLightColor = 10,
        ParameterNodePosition = 11,
        ParameterLightColorTimes = 12,
        ParameterFloat2 = 13,
        ParameterFloat3 = 14,
    };
    static constexpr s32 maxParameters = 64;
    static constexpr s32 animatableCategoryEffectMaterial = 0x201000;

    struct Parameter {
        IString m_name;
        u32 m_type = 0;
        // The value area. Types 8 to 12 keep a texture, node or light index
        // in word 0 until they are resolved; word 1's low byte is a texture
        // parameter's resolved flag; words 1-3 of types 9 and 11 and words 2-6
        // of types 10 and 12 copy the node's or light's current values.
        u32 m_words[16] = {};
        // What types 8 to 12 resolve to: a Texture (holding one reference)
        // or an Fp::Space; null for none.
        void* m_object = nullptr;
        float m_weight = 1.0f;
        // Bit i for the parameter's own index and for every parameter of type
        // 12 that names this one.
        u64 m_dependents = 0;

        float floatAt(s32 i) const;
        void setFloatAt(s32 i, float f);
        Texture* texture() const { return static_cast<Texture*>(m_object); }
        Fp::Space* space() const { return static_cast<Fp::Space*>(m_object); }
        // Types 9 to 12 keep the space; those of types 10 and 12 are directional lights.
        Fp::DirectionalLight* light() const;
        bool isResolved() const { return (m_words[1] & 0xFFu) != 0; }
    };

    // When set, the shader text that getFilteredShaderCode cuts has its
    // precision type names rewritten. The application sets it while a table
    // runs; uploads on this platform rewrite always, since the GLSL ES
    // compiler here rejects precision qualifiers in constructors.
    static bool siOS8HackEnabled;

    // An empty material (no alpha parameter).
    EffectMaterial();
    // Reads the effect-material record after the material head.
    EffectMaterial(InputStream& stream, ModelMeta& meta);
    // Releases the texture references; the passes give their code back to the pool.
    ~EffectMaterial() override;

    // --- GraphicsResource and Material (drawing in render/effectmaterialdraw.cpp)
    void upload(GraphicsContext& context, bool flag) override;
    void removeFrom(GraphicsContext& context) override;
    Material* clone() const override;
    // The priority x 4, plus the current technique's blended flag as bit 0.
    s32 sceneRenderPriority() const override;
    // The program of the pass record the mode selects.
    u32 sortHint(GraphicsContext& context, u32 mode) const override;
    // Not supported: the fatal stop.
    s32 nPasses(GraphicsContext& context) const override;
    s32 begin(GraphicsContext& context, s32 mode) const override;
    PassParameters* beginPass(GraphicsContext& context, s32 mode) const override;
    void setPass(Graphics& graphics, PassParameters* pass, const float* matrices, u32 flags) const override;
    void endPass(GraphicsContext& context, s32 mode) const override;
    void end(GraphicsContext& context, s32 mode) const override;
    void addTo(ModelMeta& meta) override;
    void resolveReferences(ModelMeta& meta) override;
    void resolveBitmapReferences() override;
    void changeReferences(const ModelMeta& source, const ModelMeta& destination) override;
    void calculateInstanceHash() override;
    // Not supported (materials compare through prototypeEquals and
    // instanceEquals_hashSame): the fatal stop.
    bool equals_(const Material& other) const override;

    // --- Animatable: channels write parameters by index.
    s32 animatableCategory() const override { return animatableCategoryEffectMaterial; }
    const IString* animatableName() const override { return &m_name; }
    // 1.0 or 0.0 into word 0.
    void animatableSet(s32 parameter, bool value) override;
    // Into word 0; a negative index sets the priority (rounded to nearest, ties to even).
    void animatableSet(s32 parameter, float value) override;
    // Into words 0 to 2.
    void animatableSet(s32 parameter, const Point3_float& value) override;
    using Animatable::animatableSet;
    using Animatable::addTo;

    void copyTo_(EffectMaterial& target) const;
    void calculatePrototypeHash();
    bool prototypeEquals(const EffectMaterial& other) const;
    // The parameter values of two materials with equal prototype index and
    // equal instance hash are equal.
    bool instanceEquals_hashSame(EffectMaterial& other);
    // Points every node and light parameter to the space of the same name in
    // the model, when it has one.
    void updateLightParametersFrom(Fp::Model& model);

    s32 findParameterIndexByName(const PureString& name) const;
    // A missing name is the fatal stop.
    s32 getParameterIndexByName(const PureString& name) const;
    s32 findTechnique(const PureString& name) const;
    // A texture parameter's texture, after resolveBitmapReferences.
    void setParameterValue(s32 index, Texture* texture);

    static StaticArray<u8> addToPool(StaticArray<u8> code);
    static void removeFromPool(StaticArray<u8> code);
    // A pass's shader text: the code outside sections (unless onlySection)
    // and the section of the name; rewritten when siOS8HackEnabled is set.
    static void getFilteredShaderCode(ConstString code, ConstString section, bool onlySection, String& out);

    // The technique that draws for a mode (bits 4 to 7).
    const Technique& techniqueForMode(u32 mode) const;
    s32 techniqueIndexForMode(u32 mode) const;

    u8 m_headerByte = 0;
    DynamicArray<Sampler> m_samplers;
    DynamicArray<Technique> m_techniques;
    DynamicArray<Parameter> m_parameters;
    s32 m_currentTechnique = 0;
    s32 m_alphaParameter = -1;
    IString m_shaderCode;
    s32 m_effectSourceIndex = -1;
    // The model file the material was read from (empty when made in code),
    // for the messages of its upload.
    IString m_modelFile;
    DynamicArray<Sampler> m_effectSamplers;
    u32 m_prototypeHash = 0;

private:
    void readRecord(InputStream& stream, ModelMeta& meta);
    void readParameter(InputStream& stream, ModelMeta& meta, s32 index);
    void bindNode(Parameter& parameter, Fp::Space* space, const char* what);
    void releaseTextures();
    void markStale() { m_flags |= flagInstanceHashStale; }
};

template<>
TypeInfo_WithCreatorDerived<Material_creator>
    TypeInfoableDerived<Fp::kTypeEffectMaterial, Material, EffectMaterial, EffectMaterial_creator>::m_stypeInfo;

} // namespace Qv
