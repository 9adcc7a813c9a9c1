/*
 * Builds descriptions of skinned models from the inside out: vertices become a stream, streams and
 * indices a surface, surfaces a mesh, and model() joins meshes, skeletons and materials into one
 * description with its node tree. The parts refer to each other by index, so the order of the
 * vectors given to model() decides which skeleton a surface follows and which mesh a node draws.
 * After loading, meshOf leads from a node's name back to its mesh.
 */
#include "support/effects/skinnedmodels.h"

#include "scene/transformablekinds.h"

namespace skintest {

using ModelTool::VertexElementDescription;

// The offset grows with each element and ends as the stride: UByte4N weights with UByte4 joints
// lie at 12 and 16 with stride 20, while Float4 for both gives 12, 28 and 44. The eleven floats
// per vertex below must stay in the order of the elements, since vertexBytes gets them as one flat
// row.
ModelTool::StreamDescription skinStream(const std::vector<SkinVertex>& vertices, Weights weights, Joints joints)
{
    ModelTool::StreamDescription s;
    s.elements.push_back(VertexElementDescription::shortForm(0, 0));
    u32 offset = 12;
    if (weights == Weights::UByte4N) {
        s.elements.push_back(VertexElementDescription::fullForm(offset, 2, Qv::VertexElementType::UByte4N));
        offset += 4;
    } else {
        s.elements.push_back(VertexElementDescription::shortForm(offset, 7));
        offset += 16;
    }
    if (joints == Joints::UByte4) {
        s.elements.push_back(VertexElementDescription::shortForm(offset, 8));
        offset += 4;
    } else if (joints == Joints::UByte4Reversed) {
        s.elements.push_back(VertexElementDescription::shortForm(offset, 9));
        offset += 4;
    } else {
        s.elements.push_back(VertexElementDescription::fullForm(offset, 3, Qv::VertexElementType::Float4));
        offset += 16;
    }
    s.stride = offset;
    std::vector<std::vector<float>> values;
    for (const SkinVertex& v : vertices)
        values.push_back({v.position[0], v.position[1], v.position[2], v.weights[0], v.weights[1], v.weights[2],
                          v.weights[3], v.joints[0], v.joints[1], v.joints[2], v.joints[3]});
    s.data = ModelTool::vertexBytes(s, values, false);
    return s;
}

SkeletalSurfaceDescription skinSurface(u32 material, u32 skeleton, const std::vector<SkinVertex>& vertices,
                                       Weights weights, Joints joints, std::vector<u32> indices)
{
    SkeletalSurfaceDescription s;
    s.materialIndex = material;
    s.skeleton = skeleton;
    s.streams = {skinStream(vertices, weights, joints)};
    // An empty list stands for drawing the vertices as they come, so three vertices give 0, 1, 2.
    if (indices.empty())
        for (u32 i = 0; i < u32(vertices.size()); ++i)
            indices.push_back(i);
    s.indices = indices;
    return s;
}

SkeletalMeshDescription skinMesh(std::vector<SkeletalSurfaceDescription> surfaces, u32 boundingJoint,
                                 std::array<float, 4> sphere)
{
    SkeletalMeshDescription m;
    m.boundingJoint = boundingJoint;
    std::copy(sphere.begin(), sphere.end(), m.sphere);
    m.surfaces = std::move(surfaces);
    return m;
}

SkeletonDescription chain(int n)
{
    SkeletonDescription s;
    // Joint 0 names itself as its parent, which marks it as the start of the chain: chain(3) has
    // the parents 0, 0, 1. With n at 0 the skeleton stays empty.
    for (int i = 0; i < n; ++i)
        s.joint(u32(i > 0 ? i - 1 : 0), ModelTool::identityMatrix);
    return s;
}

const char* skinEffectSource()
{
    // Each joint takes three vec4 rows of the palette, so 300 rows hold 100 joints and joint 2
    // reads rows 6 to 8. Adding 0.5 before the cast rounds to the nearest joint, as an index
    // arriving as 1.999 would otherwise become 1. The weights are not normalised here: they have
    // to sum to 1, or the skinned position is scaled, because w is set to 1 afterwards.
    return "uniform highp mat4 worldViewProjection;\n"
           "uniform lowp vec4 diffuseColor;\n"
           "// QVBEGIN vs\n"
           "uniform highp vec4 jointMatrices[300];\n"
           "attribute highp vec3 pos;\n"
           "attribute mediump vec4 jointWeights;\n"
           "attribute mediump vec4 jointIndices;\n"
           "highp vec3 skin(highp vec4 p, mediump float joint, mediump float weight)\n"
           "{\n"
           "    int b = int(joint + 0.5) * 3;\n"
           "    return weight * vec3(dot(jointMatrices[b], p), dot(jointMatrices[b + 1], p),\n"
           "                         dot(jointMatrices[b + 2], p));\n"
           "}\n"
           "void main()\n"
           "{\n"
           "    highp vec4 p = vec4(pos, 1.0);\n"
           "    highp vec3 s = skin(p, jointIndices.x, jointWeights.x) + skin(p, jointIndices.y, jointWeights.y)\n"
           "                 + skin(p, jointIndices.z, jointWeights.z) + skin(p, jointIndices.w, jointWeights.w);\n"
           "    gl_Position = vec4(s, 1.0) * worldViewProjection;\n"
           "}\n"
           "// QVEND\n"
           "// QVBEGIN ps\n"
           "precision mediump float;\n"
           "void main() { gl_FragColor = diffuseColor; }\n"
           "// QVEND\n"
           "technique Skin { pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();\n"
           "                 QvCullFace = none; } }\n";
}

ModelTool::EffectMaterialDescription skinMaterial(const std::string& name, float r, float g, float b)
{
    ModelTool::EffectMaterialDescription m;
    m.name = name;
    m.techniques = {{std::string("Skin"), {}, 0, {{std::string("P0"), 0, 1, 2}}}};
    m.parameters = {ModelTool::EffectParameterDescription::float4("diffuseColor", r, g, b, 1)};
    m.effectSourceIndex = 0;
    return m;
}

ModelTool::ModelDescription model(const std::vector<ModelTool::EffectMaterialDescription>& materials,
                                  const std::vector<SkeletonDescription>& skeletons,
                                  const std::vector<SkeletalMeshDescription>& meshes)
{
    ModelTool::ModelDescription m = meshtest::flatModel(materials, {});
    std::vector<std::vector<Qv::u8>> blobs = effecttest::blobs();
    blobs[0] = effecttest::bytesOf(skinEffectSource());
    // Component 1 is replaced as a whole, so the blob list must keep the entries the other records
    // point to; just entry 0, which skinMaterial names, changes.
    m.components[1] = {Qv::Fp::kTypeModelComponentRawCollection, ModelTool::rawCollectionRecord(blobs)};
    // The skeletons come before the meshes that name them.
    m.components.insert(m.components.end() - 1, {Qv::Fp::kTypeModelComponentCollection_Skeleton,
                                                 ModelTool::skeletonCollectionRecord(skeletons)});
    std::vector<ModelTool::RecordDescription> records;
    for (size_t i = 0; i < meshes.size(); ++i) {
        records.push_back({Qv::Fp::kTypeMultiStreamSkeletalMesh, ModelTool::skeletalMeshRecord(meshes[i])});
        ModelTool::NodeDescription node;
        node.typeId = Qv::Fp::kTypeTransformable_Mesh;
        node.named("skin" + std::to_string(i));
        node.kindRecord = ModelTool::meshNodeRecord(u32(i));
        m.root.add(node);
    }
    // The mesh collection is still the last component, because the skeletons were inserted in
    // front of it. Record i belongs to node "skin<i>" from the loop above.
    m.components.back() = {Qv::Fp::kTypeModelComponentCollection_Mesh, ModelTool::meshCollectionRecord(records)};
    for (size_t k = 0; k < skeletons.size(); ++k) {
        const size_t n = skeletons[k].local.size();
        if (n == 0)
            continue;
        // Built from the leaf up.
        ModelTool::NodeDescription node =
            ModelTool::jointNode("s" + std::to_string(k) + "j" + std::to_string(n - 1), u32(k), u32(n - 1));
        // With three joints, node starts as j2 and the body runs for i = 1 and then 0, so j0 ends
        // up holding the chain. A single joint skips the loop. The check for n == 0 above is
        // needed because n - 1 would wrap around.
        for (size_t i = n - 1; i-- > 0;) {
            ModelTool::NodeDescription parent =
                ModelTool::jointNode("s" + std::to_string(k) + "j" + std::to_string(i), u32(k), u32(i));
            parent.add(node);
            node = parent;
        }
        m.root.add(node);
    }
    return m;
}

Qv::MultiStreamSkeletalMesh& meshOf(Qv::Fp::Model& model, const char* node)
{
    // Neither cast is checked: the name has to belong to a mesh node whose mesh is a skeletal one,
    // such as "skin0".
    auto& n = static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName(Qv::PureString(node)));
    return static_cast<Qv::MultiStreamSkeletalMesh&>(*n.getMesh());
}

} // namespace skintest
