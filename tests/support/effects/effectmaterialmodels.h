#pragma once
// Model files with effect materials for the tests: our writer's records,
// the shader-program and raw-blob components, and a node tree with a lamp
// node, a directional light and a node that uses the materials.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/effectmaterial.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/space.h"
#include "tools/modelwriter/effectmaterialwriter.h"
#include "tools/modelwriter/modelwriter.h"

namespace effecttest {

class MaterialNode_creator : public Qv::Fp::Space_creator {
public:
    Qv::Fp::Space* create(Qv::InputStream& stream, Qv::ModelMeta& meta) const override;
};

// Node kind 0x1FF8 below the transformable that uses materials, as mesh
// nodes do: the transformable record, then u32 count and that many u32
// indexes into the materials list.
class MaterialNode
    : public Qv::TypeInfoableDerived<0x1FF8u, Qv::Fp::Transformable, MaterialNode, MaterialNode_creator> {
public:
    MaterialNode() = default;
    MaterialNode(Qv::InputStream& stream, Qv::ModelMeta& meta);
    Qv::Fp::Space* clone(Qv::u32 flags, const Qv::ModelMeta& source, Qv::ModelMeta& destination) const override;
    void addTo(Qv::ModelMeta& meta) override;
    using Qv::Fp::Transformable::addTo;

    std::vector<Qv::SharedPointer<Qv::Material>> materials;
};

} // namespace effecttest

template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Space_creator>
    Qv::TypeInfoableDerived<0x1FF8u, Qv::Fp::Transformable, effecttest::MaterialNode,
                            effecttest::MaterialNode_creator>::m_stypeInfo;

namespace effecttest {

using ModelTool::EffectMaterialDescription;
using ModelTool::EffectParameterDescription;
using ModelTool::EffectPassDescription;
using ModelTool::EffectTechniqueDescription;
using ModelTool::ModelDescription;
using ModelTool::NodeDescription;
using ModelTool::ShaderProgramDescription;
using Qv::u32;
using Qv::u8;

// Two techniques; the first has two passes.
inline const char* effectSource()
{
    return "uniform highp mat4 worldViewProjection;\n"
           "uniform lowp vec4 diffuseColor;\n"
           "uniform lowp float alpha;\n"
           "// QVBEGIN vs\n"
           "attribute highp vec3 pos;\n"
           "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
           "// QVEND\n"
           "// QVBEGIN ps\n"
           "precision mediump float;\n"
           "void main() { gl_FragColor = vec4(diffuseColor.rgb, alpha); }\n"
           "// QVEND\n"
           "technique Main {\n"
           "  pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();\n"
           "            QvBlend = blend; QvCullFace = front; }\n"
           "  pass P1 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps(); QvBlend = add; }\n"
           "  pass P2 { VertexShader = NULL; PixelShader = NULL; }\n"
           "}\n"
           "technique Second { pass S0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps(); } }\n";
}

inline std::vector<u8> bytesOf(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// The components of the test models: programs 0 to 2 (0 and 1 share their
// bytes with nothing; 2 is program 0's bytes with a parameter), and the raw
// blobs: 0 the effect source, 1 a 12-byte state blob, 2 an empty blob,
// 3 a blob of two states.
inline std::vector<ShaderProgramDescription> programs()
{
    ShaderProgramDescription vertex;
    vertex.code = bytesOf("vertex program code");
    ShaderProgramDescription fragment;
    fragment.code = bytesOf("fragment program code");
    ShaderProgramDescription withParameter = vertex;
    withParameter.parameters.push_back({std::string("diffuseColor"), {1, 2, 3, 4, 5, 6}, {0, 0}});
    return {vertex, fragment, withParameter};
}

inline std::vector<std::vector<u8>> blobs()
{
    std::vector<u8> twelve = ModelTool::stateBlob({{2, 1}});
    twelve.insert(twelve.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    return {bytesOf(effectSource()), twelve, {}, ModelTool::stateBlob({{4, 1}, {6, 0x03020303}})};
}

// A material of the effect source: technique Main (passes P0, P1, and P2
// marked as the restore pass) and Second; parameters diffuseColor, alpha.
inline EffectMaterialDescription material(const std::string& name)
{
    EffectMaterialDescription m;
    m.name = name;
    m.priority = 1;
    EffectTechniqueDescription main;
    main.name = "Main";
    main.flags = 1;
    main.passes = {{std::string("P0"), 0, 1, 1}, {std::string("P1"), 0, 1, 3}, {std::string("P2"), 0, 1, 2}};
    EffectTechniqueDescription second;
    second.name = "Second";
    second.passes = {{std::string("S0"), 0, 1, 2}};
    m.techniques = {main, second};
    m.parameters = {EffectParameterDescription::float4("diffuseColor", 1, 0, 0, 1),
                    EffectParameterDescription::float1("alpha", 1)};
    m.effectSourceIndex = 0;
    return m;
}

// The light record: first colour, light colour, second light colour, multiplier.
inline std::vector<u8> lightRecord(float r, float g, float b, float multiplier)
{
    ModelTool::ByteWriter w;
    for (float f : {0.1f, 0.2f, 0.3f, 0.4f, r, g, b, 1.0f, r, g, b, 1.0f, multiplier})
        w.f32_(f);
    return w.get();
}

// Spaces: 0 root, 1 lamp (at 1, 2, 3 with its z axis along y), 2 sun (a
// directional light), 3 a node that uses every material.
ModelDescription model(const std::vector<EffectMaterialDescription>& materials,
                       const std::vector<ShaderProgramDescription>& programList = programs(),
                       const std::vector<std::vector<u8>>& blobList = blobs());

// A loaded model with its meta, which keeps the materials. The materials
// also sit in the global material repository (cleaned up on release).
class Loaded {
public:
    // Loads the model (the type registry is linked first).
    explicit Loaded(const ModelDescription& description);
    ~Loaded() { release(); }

    // Lets go of the materials (the meta's, the nodes' and the meshes'
    // references, the meta's components with their meshes) and has the
    // repository delete those that nothing else holds.
    void release()
    {
        m_meta.m_materials.destroy();
        m_model.destroy();
        for (Qv::Fp::ModelComponent* c : m_meta.m_modelComponents)
            delete c;
        m_meta.m_modelComponents.destroy();
        Qv::materialRepository.cleanup();
    }

    Qv::EffectMaterial& material(int i) { return static_cast<Qv::EffectMaterial&>(*m_meta.m_materials[i]); }
    Qv::Fp::Model& model() { return m_model; }
    Qv::ModelMeta& meta() { return m_meta; }

private:
    Qv::Fp::Model m_model;
    Qv::ModelMeta m_meta;
};

// Loads the model as the engine loads a model file of that name (its header
// first, the stream carrying no name of its own), then lets it go: for the
// stops that must name the file.
void loadNamed(const ModelDescription& description, const char* name);

} // namespace effecttest
