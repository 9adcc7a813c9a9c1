#pragma once
// Model files with the kinds that load but do not draw (shader materials,
// Max DX effect materials, general meshes with morph and skin modifiers),
// built by our writer for the renderer's tests.
#include <string>
#include <vector>

#include "support/effects/effectmaterialmodels.h"
#include "tools/modelwriter/noderecords.h"
#include "tools/modelwriter/peripheryrecords.h"
#include "tools/modelwriter/skeletonwriter.h"

namespace peripherytest {

using ModelTool::Colour4;
using ModelTool::GeneralMeshDescription;
using ModelTool::GeneralSurfaceDescription;
using ModelTool::MaxDxEffectMaterialDescription;
using ModelTool::ModelDescription;
using ModelTool::ShaderDescription;
using ModelTool::ShaderMaterialDescription;
using Qv::u32;
using Qv::u8;

inline ShaderDescription solidShader(Qv::s32 kind, Colour4 colour1, float parameter = 0.0f)
{
    ShaderDescription s;
    s.kind = kind;
    s.value = 7;
    s.faceCulling = 1;
    s.colours[0] = {1, 2, 3, 4};
    s.colours[1] = colour1;
    s.colours[2] = {5, 6, 7, 8};
    s.colours[3] = {9, 10, 11, 12};
    s.parameter = parameter;
    return s;
}

inline ShaderDescription textureShader(const std::string& file)
{
    ShaderDescription s = solidShader(3, {10, 20, 30, 40}, 0.5f);
    s.typeId = 0x6003;
    s.texture = file;
    return s;
}

inline ShaderMaterialDescription shaderMaterial(const std::string& name, std::vector<ShaderDescription> shaders)
{
    ShaderMaterialDescription m;
    m.name = name;
    m.priority = 2;
    m.flags = 1;
    m.depthWrite = false;
    m.shaders = std::move(shaders);
    return m;
}

// The test model (effecttest::model with no effect material) with the
// materials of the other kinds in the given order.
inline ModelDescription withMaterials(const std::vector<ModelTool::RecordDescription>& materials)
{
    ModelDescription m = effecttest::model({});
    m.materials = materials;
    return m;
}

inline ModelTool::RecordDescription record(const ShaderMaterialDescription& m)
{
    return {Qv::Fp::kTypeShaderMaterial, ModelTool::shaderMaterialRecord(m)};
}

inline ModelTool::RecordDescription record(const MaxDxEffectMaterialDescription& m)
{
    return {Qv::Fp::kTypeMaxDxEffectMaterial, ModelTool::maxDxEffectMaterialRecord(m)};
}

// Three joints: 0 at the origin; 1 turns x into y and moves by (10, 0, 0);
// 2 turns x into z and moves by (0, 20, 0).
inline ModelTool::SkeletonDescription threeJoints()
{
    ModelTool::Matrix16 one = ModelTool::translationMatrix(10, 0, 0);
    one[0] = 0, one[1] = 1, one[4] = -1, one[5] = 0;
    ModelTool::Matrix16 two = ModelTool::translationMatrix(0, 20, 0);
    two[0] = 0, two[2] = 1, two[8] = -1, two[10] = 0;
    ModelTool::SkeletonDescription s;
    s.joint(0, ModelTool::identityMatrix).joint(0, one).joint(0, two);
    return s;
}

// Adds the general meshes in a mesh collection with a mesh node per mesh
// ("general0", ...), and the skeleton collection of threeJoints.
inline void addGeneralMeshes(ModelDescription& m, const std::vector<GeneralMeshDescription>& meshes)
{
    std::vector<ModelTool::RecordDescription> records;
    for (size_t i = 0; i < meshes.size(); ++i) {
        records.push_back({Qv::Fp::kTypeGeneralMesh, ModelTool::generalMeshRecord(meshes[i])});
        ModelTool::NodeDescription node;
        node.typeId = Qv::Fp::kTypeTransformable_Mesh;
        node.named("general" + std::to_string(i));
        node.kindRecord = ModelTool::meshNodeRecord(u32(i));
        m.root.add(node);
    }
    m.components.push_back({Qv::Fp::kTypeModelComponentCollection_Skeleton,
                            ModelTool::skeletonCollectionRecord({threeJoints()})});
    m.components.push_back({Qv::Fp::kTypeModelComponentCollection_Mesh, ModelTool::meshCollectionRecord(records)});
}

} // namespace peripherytest
