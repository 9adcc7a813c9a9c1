#pragma once
// Our writer of effect-material records (material type 20552) for model
// files. The record is the material head, then, in file order: a header
// byte, 3 reserved bytes, 4 reserved words, the samplers and techniques
// (their counts, state pairs and program/blob indices big-endian), the
// current technique and the parameters (little-endian), and the effect
// source index (big-endian; 0xFFFFFFFF for none). The effect source and the
// state blobs go into the raw-blob component (rawCollectionRecord), the
// programs into the shader-program component.
//
// Nothing is checked: tests write damaged records on purpose.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modelwriter.h"

namespace ModelTool {

struct EffectSamplerDescription {
    std::optional<std::string> name;
    std::vector<std::pair<u32, u32>> states; // (id, value)
};

struct EffectPassDescription {
    std::optional<std::string> name;
    u32 vertexProgram = 0;   // entry of the shader-program component
    u32 fragmentProgram = 0; // entry of the shader-program component
    u32 stateBlob = 0;       // entry of the raw-blob component
};

struct EffectTechniqueDescription {
    // No name: an unnamed placeholder, written as the length 255 and nothing more.
    std::optional<std::string> name;
    // Bytes 0 to 14 are the mode map's entries 1 to 15; byte 15 is ignored.
    u8 modeMap[16] = {};
    u32 flags = 0; // bit 0: the last pass restores; bit 1: blended
    std::vector<EffectPassDescription> passes;
};

// A parameter: its type word (bit 31 set when a value follows) and the value
// bytes as the type has them (little-endian). The helpers build the usual kinds.
struct EffectParameterDescription {
    std::optional<std::string> name;
    u32 typeWord = 0;
    std::vector<u8> value;

    static EffectParameterDescription integer(const std::string& name, s32 v);
    static EffectParameterDescription float1(const std::string& name, float v);
    static EffectParameterDescription float2(const std::string& name, float x, float y);
    static EffectParameterDescription float3(const std::string& name, float x, float y, float z);
    static EffectParameterDescription float4(const std::string& name, float x, float y, float z, float w);
    // Types 3 and 4 take 12 floats, 5 and 6 take 16.
    static EffectParameterDescription matrix(const std::string& name, u32 type, const std::vector<float>& values);
    static EffectParameterDescription boolean(const std::string& name, bool v);
    // A texture by its file name (relative to the model's folder).
    static EffectParameterDescription texture(const std::string& name, const std::string& file);
    // Types 9 (direction of a node), 10 (colour of a light) and 11 (position
    // of a node) with the node's index in the model (-1: none).
    static EffectParameterDescription node(const std::string& name, u32 type, s32 index);
    // Type 12: the colour of a light times the float3 parameter of that index.
    static EffectParameterDescription lightTimes(const std::string& name, s32 lightIndex, s32 parameterIndex);
    // A type without a value: the default (type 12 still writes its parameter index).
    static EffectParameterDescription noValue(const std::string& name, u32 type, s32 parameterIndex = 0);
};

struct EffectMaterialDescription {
    std::optional<std::string> name;
    s32 priority = 0;
    u8 flags = 0;
    u8 headerByte = 0;
    u8 reservedBytes[3] = {0, 0, 0};
    u32 reservedWords[4] = {0, 0, 0, 0};
    std::vector<EffectSamplerDescription> samplers;
    std::vector<EffectTechniqueDescription> techniques;
    u32 currentTechnique = 0;
    std::vector<EffectParameterDescription> parameters;
    u32 effectSourceIndex = 0xFFFFFFFFu;
};

std::vector<u8> effectMaterialRecord(const EffectMaterialDescription& material);

// A state blob of the raw-blob component: (id, value) pairs as the running
// platform stores them (little-endian words).
std::vector<u8> stateBlob(const std::vector<std::pair<u32, u32>>& states);

} // namespace ModelTool
