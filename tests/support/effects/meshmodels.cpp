/*
 * Builds static-mesh models on top of the effect-material test model. Positions become a vertex
 * stream, streams and indices a surface, surfaces a mesh, and each mesh a record plus a node below
 * the root. Bounding spheres are worked out on the way, for a surface from its positions and for a
 * mesh from the bytes of its finished streams.
 */
#include "support/effects/meshmodels.h"

#include <cmath>
#include <cstring>

#include "scene/transformablekinds.h"

namespace meshtest {

// Both techniques give plain diffuseColor on a standardStream. For Flat v_extra is 0, so the
// factor is 0 + 1 = 1. For Attributes the white colour, normal.z 1 and coordinates 0 give (1, 0,
// 0, 1), and the sum 2 + 1 is clamped to 1. The attributes thus stay in use without changing the
// picture.
const char* flatEffectSource()
{
    return "uniform highp mat4 worldViewProjection;\n"
           "uniform lowp vec4 diffuseColor;\n"
           "varying lowp vec4 v_extra;\n"
           "// QVBEGIN vs\n"
           "attribute highp vec3 pos;\n"
           "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; v_extra = vec4(0.0); }\n"
           "// QVEND\n"
           "// QVBEGIN vsAll\n"
           "attribute highp vec3 pos;\n"
           "attribute mediump vec3 normal;\n"
           "attribute mediump vec2 tex3;\n"
           "attribute lowp vec4 color;\n"
           "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection;\n"
           "              v_extra = color * vec4(normal.z, tex3, 1.0); }\n"
           "// QVEND\n"
           "// QVBEGIN ps\n"
           "precision mediump float;\n"
           "void main() { gl_FragColor = diffuseColor *\n"
           "              clamp(v_extra.x + v_extra.y + v_extra.z + v_extra.w + 1.0, 0.0, 1.0); }\n"
           "// QVEND\n"
           "technique Flat { pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();\n"
           "                 QvCullFace = back; } }\n"
           "technique Attributes { pass P0 { VertexShader = compile vs_2_0 vsAll();\n"
           "                       PixelShader = compile ps_2_0 ps(); QvCullFace = none; } }\n";
}

ModelTool::EffectMaterialDescription flatMaterial(const std::string& name, float r, float g, float b)
{
    ModelTool::EffectMaterialDescription m;
    m.name = name;
    m.techniques = {{std::string("Flat"), {}, 0, {{std::string("P0"), 0, 1, 2}}},
                    {std::string("Attributes"), {}, 0, {{std::string("P0"), 0, 1, 2}}}};
    m.parameters = {ModelTool::EffectParameterDescription::float4("diffuseColor", r, g, b, 1)};
    // Raw blob 0 holds the flat source just in a flatModel(); in a plain model() it is
    // effecttest's source, which has no technique of these names.
    m.effectSourceIndex = 0;
    return m;
}

StreamDescription standardStream(const std::vector<Position>& positions, bool bigEndian)
{
    StreamDescription s;
    // The offsets below follow from the sizes: 12 + 12 + 8 + 4 bytes make 36.
    s.stride = 36;
    s.elements = {ModelTool::VertexElementDescription::shortForm(0, 0),
                  ModelTool::VertexElementDescription::shortForm(12, 1),
                  ModelTool::VertexElementDescription::shortForm(24, 2),
                  ModelTool::VertexElementDescription::shortForm(32, 5)};
    std::vector<std::vector<float>> values;
    // Twelve floats per vertex in element order: position, normal, two coordinates and four colour
    // channels, which end up as one byte each.
    for (const Position& p : positions)
        values.push_back({p[0], p[1], p[2], 0, 0, 1, 0, 0, 1, 1, 1, 1});
    s.data = ModelTool::vertexBytes(s, values, bigEndian);
    return s;
}

namespace {

// Centres the sphere on the bounding box and takes the farthest position as radius, so it encloses
// everything but need not be the smallest. Positions (0, 0, 0) and (2, 0, 0) give centre (1, 0, 0)
// and radius 1; no positions give four zeros.
void enclose(const std::vector<Position>& positions, float* sphere)
{
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t i = 0; i < positions.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            // The first position replaces the zeros, which would otherwise pull the box to the
            // origin: a lone x of 5 must give 5 to 5, not 0 to 5.
            lo[k] = i ? std::fmin(lo[k], positions[i][k]) : positions[i][k];
            hi[k] = i ? std::fmax(hi[k], positions[i][k]) : positions[i][k];
        }
    float r = 0.0f;
    for (int k = 0; k < 3; ++k)
        sphere[k] = (lo[k] + hi[k]) * 0.5f;
    for (const Position& p : positions) {
        const float dx = p[0] - sphere[0], dy = p[1] - sphere[1], dz = p[2] - sphere[2];
        r = std::fmax(r, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    sphere[3] = r;
}

} // namespace

StaticSurfaceDescription surface(u32 material, const std::vector<Position>& positions, std::vector<u32> indices)
{
    StaticSurfaceDescription s;
    s.materialIndex = material;
    s.streams = {standardStream(positions)};
    if (indices.empty())
        for (u32 i = 0; i < u32(positions.size()); ++i)
            indices.push_back(i);
    ModelTool::MeshNodeRecordDescription node;
    enclose(positions, node.sphere);
    // Taken after the default indices are filled in, so that the node covers them too.
    node.indexCount = u32(indices.size());
    s.nodes = {node};
    s.indices = indices;
    return s;
}

StaticMeshDescription mesh(std::vector<StaticSurfaceDescription> surfaces)
{
    StaticMeshDescription m;
    std::vector<Position> all;
    for (const StaticSurfaceDescription& s : surfaces) {
        // A vertex under 12 bytes cannot hold a position, and a stride of 0 would keep the loop
        // below from advancing. Such a surface stays in the mesh but does not count for its
        // sphere.
        if (s.streams.empty() || s.streams[0].stride < 12)
            continue;
        const std::vector<u8>& d = s.streams[0].data;
        // Little-endian floats at the start of each vertex.
        for (size_t v = 0; v + 12 <= d.size(); v += s.streams[0].stride) {
            Position p;
            std::memcpy(p.data(), d.data() + v, 12);
            all.push_back(p);
        }
    }
    if (!all.empty())
        enclose(all, m.sphere);
    // Moved last, because the loop above still reads the surfaces.
    m.surfaces = std::move(surfaces);
    return m;
}

ModelTool::ModelDescription model(const std::vector<ModelTool::EffectMaterialDescription>& materials,
                                  const std::vector<StaticMeshDescription>& meshes)
{
    ModelTool::ModelDescription m = effecttest::model(materials);
    std::vector<ModelTool::RecordDescription> records;
    for (size_t i = 0; i < meshes.size(); ++i) {
        records.push_back({Qv::Fp::kTypeMultiStreamStaticMesh, ModelTool::staticMeshRecord(meshes[i])});
        ModelTool::NodeDescription node;
        node.typeId = Qv::Fp::kTypeTransformable_Mesh;
        node.named("mesh" + std::to_string(i));
        // The node refers to its mesh by place in the collection, so "mesh1" draws record 1 and
        // the records must keep the order of the meshes.
        node.kindRecord = ModelTool::meshNodeRecord(u32(i));
        m.root.add(node);
    }
    m.components.push_back({Qv::Fp::kTypeModelComponentCollection_Mesh, ModelTool::meshCollectionRecord(records)});
    return m;
}

ModelTool::ModelDescription flatModel(const std::vector<ModelTool::EffectMaterialDescription>& materials,
                                      const std::vector<StaticMeshDescription>& meshes)
{
    ModelTool::ModelDescription m = model(materials, meshes);
    std::vector<std::vector<u8>> blobs = effecttest::blobs();
    blobs[0] = effecttest::bytesOf(flatEffectSource());
    // Relies on effecttest::model adding the raw collection second; blobs 1 to 3 stay as they
    // were.
    m.components[1] = {Qv::Fp::kTypeModelComponentRawCollection, ModelTool::rawCollectionRecord(blobs)};
    return m;
}

// Neither cast is checked: the name must belong to a mesh node that has a multi-stream static
// mesh, as the nodes "mesh0", "mesh1" and so on of model() do.
Qv::MultiStreamStaticMesh& meshOf(Qv::Fp::Model& model, const char* node)
{
    auto& n = static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName(Qv::PureString(node)));
    return static_cast<Qv::MultiStreamStaticMesh&>(*n.getMesh());
}

} // namespace meshtest
