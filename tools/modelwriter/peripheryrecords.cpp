/*
 * Builds the records of shader materials, effect materials with named parameters, general meshes,
 * and morph and skin data. Small factories first turn parameter values into payload bytes, which
 * the material record then copies behind each name and type. Lists are mostly preceded by their
 * count, but several parts have a length that follows only from a type or from another count, so
 * the order and sizes must agree exactly.
 */
#include "peripheryrecords.h"

namespace ModelTool {

namespace {

void floats(ByteWriter& out, std::initializer_list<float> values)
{
    for (float v : values)
        out.f32_(v);
}

// The payload is the bare floats without a count; the type byte has to tell how many there are.
MaxDxParameterDescription parameter(const std::string& name, u8 type, std::initializer_list<float> values)
{
    ByteWriter w;
    floats(w, values);
    return {name, type, w.get()};
}

} // namespace

// The type id is not part of the result; shaderMaterialRecord writes it in front.
std::vector<u8> shaderRecord(const ShaderDescription& shader)
{
    ByteWriter out;
    out.s32_(shader.kind);
    out.u32_(shader.value);
    out.u32_(shader.faceCulling);
    for (const Colour4& c : shader.colours)
        out.bytes(c.data(), 4);
    out.f32_(shader.parameter);
    // Only this type carries the texture name and the word after it; for others those two fields
    // are ignored.
    if (shader.typeId == 0x6003) {
        out.string1ln(shader.texture);
        out.u32_(shader.unused);
    }
    return out.get();
}

std::vector<u8> shaderMaterialRecord(const ShaderMaterialDescription& material)
{
    ByteWriter out;
    writeMaterialHead(out, material.name, material.priority, material.flags);
    out.u8_(material.depthTest ? 1 : 0);
    out.u8_(material.depthWrite ? 1 : 0);
    // An override changes just the stored count, while the shaders present are all written.
    out.u32_(material.countField ? *material.countField : u32(material.shaders.size()));
    for (const ShaderDescription& shader : material.shaders) {
        out.u32_(shader.typeId);
        // Type id 0 marks an empty entry, which has no record behind it.
        if (shader.typeId != 0)
            out.bytes(shaderRecord(shader));
    }
    return out.get();
}

MaxDxParameterDescription MaxDxParameterDescription::integer(const std::string& name, u32 v)
{
    ByteWriter w;
    w.u32_(v);
    return {name, 0, w.get()};
}

MaxDxParameterDescription MaxDxParameterDescription::float1(const std::string& name, float v)
{
    return parameter(name, 1, {v});
}

MaxDxParameterDescription MaxDxParameterDescription::float2(const std::string& name, float x, float y)
{
    return parameter(name, 13, {x, y});
}

MaxDxParameterDescription MaxDxParameterDescription::float3(const std::string& name, float x, float y, float z)
{
    return parameter(name, 14, {x, y, z});
}

MaxDxParameterDescription MaxDxParameterDescription::float4(const std::string& name, float x, float y, float z,
                                                            float w)
{
    return parameter(name, 2, {x, y, z, w});
}

MaxDxParameterDescription MaxDxParameterDescription::boolean(const std::string& name, bool v)
{
    return {name, 7, {u8(v ? 1 : 0)}};
}

MaxDxParameterDescription MaxDxParameterDescription::texture(const std::string& name, const std::string& file)
{
    ByteWriter w;
    w.string1ln(file);
    return {name, 8, w.get()};
}

// The caller chooses the type, as the payload is the same signed index for each.
MaxDxParameterDescription MaxDxParameterDescription::node(const std::string& name, u8 type, s32 index)
{
    ByteWriter w;
    w.s32_(index);
    return {name, type, w.get()};
}

MaxDxParameterDescription MaxDxParameterDescription::bare(const std::string& name, u8 type) { return {name, type, {}}; }

std::vector<u8> maxDxEffectMaterialRecord(const MaxDxEffectMaterialDescription& material)
{
    ByteWriter out;
    writeMaterialHead(out, material.name, material.priority, material.flags);
    out.u32_(u32(material.source.size()));
    out.bytes(material.source.data(), material.source.size());
    out.u32_(u32(material.techniques.size()));
    for (const MaxDxTechniqueDescription& t : material.techniques) {
        out.string1ln(t.name);
        out.u32_(t.value);
        // Copies exactly 16 bytes with no length in front.
        out.bytes(t.bytes, 16);
    }
    out.u32_(material.currentTechnique);
    out.u32_(u32(material.parameters.size()));
    for (const MaxDxParameterDescription& p : material.parameters) {
        out.string1ln(p.name);
        out.u8_(p.type);
        // The payload has no length prefix. If its size does not suit the type, every parameter
        // after it is read from the wrong place.
        out.bytes(p.payload);
    }
    return out.get();
}

std::vector<u8> generalMeshRecord(const GeneralMeshDescription& mesh)
{
    ByteWriter out;
    for (float f : mesh.sphere)
        out.f32_(f);
    out.u32_(u32(mesh.surfaces.size()));
    for (const GeneralSurfaceDescription& s : mesh.surfaces) {
        out.u32_(s.materialIndex);
        out.u8_(s.indexed ? 1 : 0);
        out.u32_(u32(s.positions.size()));
        for (const auto& p : s.positions)
            floats(out, {p[0], p[1], p[2]});
        out.u32_(u32(s.normals.size()));
        for (const auto& n : s.normals)
            floats(out, {n[0], n[1], n[2]});
        out.u32_(u32(s.coordinateSets.size()));
        for (const CoordinateSetDescription& set : s.coordinateSets) {
            out.u8_(set.kind);
            // Floats per coordinate: 2 for kind 0, 3 for kinds 1 to 3, 4 for kinds 4 and 5. Any
            // other kind writes its byte alone, with neither count nor values.
            const size_t width = set.kind == 0 ? 2 : set.kind <= 3 ? 3 : set.kind <= 5 ? 4 : 0;
            if (width == 0)
                continue;
            // The count is in coordinates, not floats: 6 values at width 3 give 2. The list should
            // hold whole coordinates.
            out.u32_(u32(set.values.size() / width));
            for (float v : set.values)
                out.f32_(v);
        }
        out.u32_(u32(s.colours.size()));
        for (const auto& c : s.colours)
            floats(out, {c[0], c[1], c[2], c[3]});
        // Counts triangles, not single indices.
        out.u32_(u32(s.triangles.size()));
        for (const auto& t : s.triangles)
            for (s32 i : t)
                out.s32_(i);
        writeRecordList(out, s.modifiers);
    }
    return out.get();
}

std::vector<u8> morphModifierRecord(const std::vector<MorphTargetDescription>& targets)
{
    ByteWriter out;
    out.u32_(u32(targets.size()));
    for (const MorphTargetDescription& t : targets) {
        out.f32_(t.weight);
        out.u32_(u32(t.positions.size()));
        for (const auto& p : t.positions)
            floats(out, {p[0], p[1], p[2]});
        // The normals get no count of their own; only the number of positions is stored, so both
        // lists should be equally long.
        for (const auto& n : t.normals)
            floats(out, {n[0], n[1], n[2]});
    }
    return out.get();
}

std::vector<u8> skinModifierRecord(u32 skeleton, const std::vector<std::pair<float, s32>>& weights, u32 vertexCount,
                                   const std::vector<u32>& starts)
{
    ByteWriter out;
    out.u32_(skeleton);
    out.u32_(u32(weights.size()));
    for (const auto& [weight, joint] : weights) {
        out.f32_(weight);
        out.s32_(joint);
    }
    // This is the vertex count, not the number of starts, which is stored nowhere. The starts
    // simply end the record.
    out.u32_(vertexCount);
    for (u32 s : starts)
        out.u32_(s);
    return out.get();
}

// Flattens the weights of each vertex into one list, in vertex order, and notes where each vertex
// after the first begins. Three vertices with 2, 0 and 3 weights give five weights and the starts
// 2, 2: the equal numbers show that the middle vertex has none.
std::vector<u8> skinModifierRecord(const SkinDescription& skin)
{
    std::vector<std::pair<float, s32>> weights;
    std::vector<u32> starts;
    for (size_t v = 0; v < skin.vertices.size(); ++v) {
        // The first vertex begins at 0, so its start is left out and N vertices give N - 1 starts.
        if (v > 0)
            starts.push_back(u32(weights.size()));
        weights.insert(weights.end(), skin.vertices[v].begin(), skin.vertices[v].end());
    }
    // Without any weights the starts would all be 0; they are dropped, and the record ends with
    // the vertex count.
    if (weights.empty())
        starts.clear();
    return skinModifierRecord(skin.skeleton, weights, u32(skin.vertices.size()), starts);
}

std::vector<u8> vertexProgramRecord(u32 parameter)
{
    ByteWriter out;
    out.u32_(parameter);
    return out.get();
}

} // namespace ModelTool
