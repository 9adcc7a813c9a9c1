#pragma once
// Our writer's records of the model-file kinds that load but do not draw:
// shader materials with their simple shaders (material type 20481), Max DX
// effect materials (20496), general meshes (49153) with their morph and skin
// modifiers, and vertex programs.
//
// Every number is little-endian, as the engine reads these kinds. Nothing is
// checked: tests write damaged records on purpose.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "modelwriter.h"

namespace ModelTool {

using Colour4 = std::array<u8, 4>;

// ---------------------------------------------------------------- shader materials

struct ShaderDescription {
    u32 typeId = 0x6002; // solid shader; 0x6003 texture shader
    s32 kind = 0;
    u32 value = 0;
    u32 faceCulling = 0;
    Colour4 colours[4] = {};
    float parameter = 0.0f;
    // Texture shaders only: the texture's name and the word after it.
    std::string texture;
    u32 unused = 0;
};

struct ShaderMaterialDescription {
    std::optional<std::string> name;
    s32 priority = 0;
    u8 flags = 0;
    bool depthTest = true;
    bool depthWrite = true;
    std::vector<ShaderDescription> shaders;
    // Written in place of the number of shaders when set.
    std::optional<u32> countField;
};

// The shader's record after its type id.
std::vector<u8> shaderRecord(const ShaderDescription& shader);
std::vector<u8> shaderMaterialRecord(const ShaderMaterialDescription& material);

// ---------------------------------------------------------------- Max DX effect materials

struct MaxDxTechniqueDescription {
    std::string name;
    u32 value = 0;
    u8 bytes[16] = {};
};

// A parameter: its type code and the payload as the type has it.
struct MaxDxParameterDescription {
    std::string name;
    u8 type = 0;
    std::vector<u8> payload;

    static MaxDxParameterDescription integer(const std::string& name, u32 v);
    static MaxDxParameterDescription float1(const std::string& name, float v);
    static MaxDxParameterDescription float2(const std::string& name, float x, float y);
    static MaxDxParameterDescription float3(const std::string& name, float x, float y, float z);
    static MaxDxParameterDescription float4(const std::string& name, float x, float y, float z, float w);
    static MaxDxParameterDescription boolean(const std::string& name, bool v);
    // The texture's file name (relative to the model's folder; empty: none).
    static MaxDxParameterDescription texture(const std::string& name, const std::string& file);
    // Types 9 to 11 with the node's index (-1: none).
    static MaxDxParameterDescription node(const std::string& name, u8 type, s32 index);
    // A type that carries no payload (5, 3, 4, 6 and above 14).
    static MaxDxParameterDescription bare(const std::string& name, u8 type);
};

struct MaxDxEffectMaterialDescription {
    std::optional<std::string> name;
    s32 priority = 0;
    u8 flags = 0;
    std::string source;
    std::vector<MaxDxTechniqueDescription> techniques;
    u32 currentTechnique = 0;
    std::vector<MaxDxParameterDescription> parameters;
};

std::vector<u8> maxDxEffectMaterialRecord(const MaxDxEffectMaterialDescription& material);

// ---------------------------------------------------------------- general meshes

struct CoordinateSetDescription {
    u8 kind = 0;
    // The coordinates, as many floats per coordinate as the kind has (two,
    // three or four); nothing is written after the kind for other kinds.
    std::vector<float> values;
};

struct GeneralSurfaceDescription {
    u32 materialIndex = 0;
    bool indexed = false;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<CoordinateSetDescription> coordinateSets;
    std::vector<std::array<float, 4>> colours;
    std::vector<std::array<s32, 3>> triangles;
    // (u32 type id, record) each; type id 0 writes an empty entry.
    std::vector<RecordDescription> modifiers;
};

struct GeneralMeshDescription {
    float sphere[4] = {0, 0, 0, 0};
    std::vector<GeneralSurfaceDescription> surfaces;
};

std::vector<u8> generalMeshRecord(const GeneralMeshDescription& mesh);

struct MorphTargetDescription {
    float weight = 0.0f;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals; // as many as positions
};
std::vector<u8> morphModifierRecord(const std::vector<MorphTargetDescription>& targets);

// Weights per vertex, each (weight, joint); the record's starts follow from them.
struct SkinDescription {
    u32 skeleton = 0;
    std::vector<std::vector<std::pair<float, s32>>> vertices;
};
std::vector<u8> skinModifierRecord(const SkinDescription& skin);
// The raw form: the weights, the vertex count and the starts as given.
std::vector<u8> skinModifierRecord(u32 skeleton, const std::vector<std::pair<float, s32>>& weights, u32 vertexCount,
                                   const std::vector<u32>& starts);

// ---------------------------------------------------------------- vertex programs

// The record after the type id: the parameter word.
std::vector<u8> vertexProgramRecord(u32 parameter);

} // namespace ModelTool
