#pragma once
// Qv::MaxDxEffectMaterial (type 20496, "MaxDxEffectMaterial"): a material
// kind of model files that carries an effect in source form: the source
// text, its techniques, the current technique, its named parameters
// (numbers, colours, textures, references to scene nodes and lights) and a
// simple description of each pass, parsed from the "//QVPASS: " comment
// lines of the source. This target cannot draw it (a surface with it draws
// nothing: begin gives no passes, the upload only says so in the log): it
// loads, copies, compares, animates its parameters and collects its
// textures; drawn models use effect materials.
//
// Record (little-endian), after the material head: u32 source length and
// the source bytes; u32 technique count, per technique a u8-length name, a
// u32 value and 16 bytes; u32 current technique; u32 parameter count, per
// parameter a u8-length name, a u8 type and its payload: types 0, 1, 9, 10,
// 11 one u32; 2 four u32; 7 one byte; 8 a u8-length texture name (empty: no
// texture); 13 two u32; 14 three u32; others nothing (a type-12 record is
// the fatal stop).
//
// A pass line is "//QVPASS: " followed by directives separated by blanks
// (and carriage returns) and ended by a line feed: color "<name>",
// colorAlpha "<name>", texture "<name>", blendFunction_blend,
// blendFunction_add, depthTest_disabled. A malformed line is the fatal stop.
#include "base/dynamicarray.h"
#include "base/istring.h"
#include "base/qvstring.h"
#include "scene/animatable.h"
#include "scene/modelmaterial.h"

namespace Qv {

class Texture;

class MaxDxEffectMaterial_creator : public Material_creator
{
public:
    Material *create(InputStream &stream, ModelMeta &meta) const override;
};

class MaxDxEffectMaterial
    : public TypeInfoableDerived<Fp::kTypeMaxDxEffectMaterial, Material, MaxDxEffectMaterial,
                                 MaxDxEffectMaterial_creator>,
      public Animatable
{
public:
    static constexpr s32 animatableCategoryMaxDx = 0x201000;

    enum BlendFunction : s32 {
        BlendNone = 0,
        BlendBlend = 1,
        BlendAdd = 2,
    };

    struct TechniqueNode
    {
        IString m_name;
        u32 m_value = 0;
        u8 m_bytes[16] = {};
        // Nothing fills it.
        String m_second;
    };

    struct Parameter
    {
        IString m_name;
        s32 m_type = 0;
        // The value words. Type 8 keeps its bitmap-repository slot in word 0
        // (-1: none), types 9 to 11 their node index (-1: none).
        u32 m_words[16] = {};
        // What types 8 to 12 resolve to: a Texture (holding one reference)
        // or an Fp::Space; null for none.
        void *m_object = nullptr;
        // A texture parameter's resolved flag.
        bool m_resolved = false;

        float floatAt(s32 i) const;
        void setFloatAt(s32 i, float f);
        Texture *texture() const { return static_cast<Texture *>(m_object); }
    };

    struct PassDescription
    {
        s32 m_blendFunction = BlendNone;
        s32 m_depthTest = 1;
        s32 m_colorParameter = -1;
        s32 m_colorAlphaParameter = -1;
        u8 m_bytes[4] = {255, 255, 255, 255};
        s32 m_textureParameter = -1;
    };

    MaxDxEffectMaterial() = default;
    // Reads the record after the material head and parses the pass lines.
    MaxDxEffectMaterial(InputStream &stream, ModelMeta &meta);
    // Releases the resolved textures.
    ~MaxDxEffectMaterial() override;

    // --- Material: drawing is not supported. Upload logs one line, begin and
    // nPasses give 0; beginPass and setPass, which nothing reaches then, are
    // the fatal stop.
    void upload(GraphicsContext &context, bool flag) override;
    void removeFrom(GraphicsContext &context) override;
    Material *clone() const override;
    s32 sceneRenderPriority() const override;
    s32 nPasses(GraphicsContext &context) const override;
    s32 begin(GraphicsContext &context, s32 mode) const override;
    PassParameters_ *beginPass(GraphicsContext &context, s32 mode) const override;
    void setPass(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 flags) const override;
    void endPass(GraphicsContext &context, s32 mode) const override {}
    void end(GraphicsContext &context, s32 mode) const override {}
    // The animatable, the material, then every texture parameter's slot.
    void addTo(ModelMeta &meta) override;
    // Node parameters take their node from the meta's node table.
    void resolveReferences(ModelMeta &meta) override;
    // Texture parameters take their texture (with a reference), or null.
    void resolveBitmapReferences() override;
    // The base equality, the source bytes, the current technique and the
    // parameters; techniques and passes take no part.
    bool equals_(const Material &other) const override;

    // --- Animatable: parameters by index (an index outside the list does nothing).
    s32 animatableCategory() const override { return animatableCategoryMaxDx; }
    const IString *animatableName() const override { return &m_name; }
    // Value word 0.
    void animatableSet(s32 parameter, float value) override;
    // Value words 0 to 2.
    void animatableSet(s32 parameter, const Point3_float &value) override;
    using Animatable::addTo;
    using Animatable::animatableSet;

    void copyTo_(MaxDxEffectMaterial &target) const;
    // Parses the pass lines of the source into the pass list.
    void parsePasses();
    s32 findParameterIndexByName(const PureString &name) const;

    String m_source;
    DynamicArray<TechniqueNode> m_techniques;
    s32 m_currentTechnique = 0;
    DynamicArray<Parameter> m_parameters;
    DynamicArray<PassDescription> m_passes;

private:
    void readParameter(InputStream &stream, ModelMeta &meta, Parameter &parameter);
    void releaseTextures();
};

template<>
TypeInfo_WithCreatorDerived<Material_creator>
    TypeInfoableDerived<Fp::kTypeMaxDxEffectMaterial, Material, MaxDxEffectMaterial,
                        MaxDxEffectMaterial_creator>::m_stypeInfo;

} // namespace Qv
