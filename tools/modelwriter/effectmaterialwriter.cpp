/*
 * Serialises effect materials into the bytes of a material record, and lists of states into blobs
 * that passes name by index. The static helpers of EffectParameterDescription encode a parameter's
 * type word and value bytes beforehand; effectMaterialRecord then copies those bytes unchanged
 * between the other fields. The order of the writes is the file format, and the switch between
 * u32be_ and u32_ is part of it.
 */
#include "effectmaterialwriter.h"

namespace ModelTool {

namespace {

// Bit 31 marks that a value follows, so a float3, type 14, gets the word 0x8000000E and three
// floats, 12 bytes.
EffectParameterDescription withFloats(const std::string& name, u32 type, std::initializer_list<float> values)
{
    EffectParameterDescription p;
    p.name = name;
    p.typeWord = type | 0x80000000u;
    ByteWriter w;
    for (float f : values)
        w.f32_(f);
    p.value = w.get();
    return p;
}

// Works as withFloats does, but for signed words, so that an index of -1 can be passed as it
// stands. lightTimes gives two words, 8 bytes.
EffectParameterDescription withWords(const std::string& name, u32 type, std::initializer_list<s32> values)
{
    EffectParameterDescription p;
    p.name = name;
    p.typeWord = type | 0x80000000u;
    ByteWriter w;
    for (s32 v : values)
        w.s32_(v);
    p.value = w.get();
    return p;
}

} // namespace

EffectParameterDescription EffectParameterDescription::integer(const std::string& name, s32 v)
{
    return withWords(name, 0, {v});
}
EffectParameterDescription EffectParameterDescription::float1(const std::string& name, float v)
{
    return withFloats(name, 1, {v});
}
EffectParameterDescription EffectParameterDescription::float2(const std::string& name, float x, float y)
{
    return withFloats(name, 13, {x, y});
}
EffectParameterDescription EffectParameterDescription::float3(const std::string& name, float x, float y, float z)
{
    return withFloats(name, 14, {x, y, z});
}
EffectParameterDescription EffectParameterDescription::float4(const std::string& name, float x, float y, float z,
                                                              float w)
{
    return withFloats(name, 2, {x, y, z, w});
}

EffectParameterDescription EffectParameterDescription::matrix(const std::string& name, u32 type,
                                                              const std::vector<float>& values)
{
    // The empty list sets just the name and the type word. An initializer_list cannot be filled
    // from a vector whose length is known at run time, so the floats are written separately.
    EffectParameterDescription p = withFloats(name, type, {});
    ByteWriter w;
    for (float f : values)
        w.f32_(f);
    p.value = w.get();
    return p;
}

EffectParameterDescription EffectParameterDescription::boolean(const std::string& name, bool v)
{
    EffectParameterDescription p;
    p.name = name;
    // A boolean has no value bytes; bit 31 itself is the value. True is 0x80000007 and false is 7.
    p.typeWord = 7 | (v ? 0x80000000u : 0u);
    return p;
}

EffectParameterDescription EffectParameterDescription::texture(const std::string& name, const std::string& file)
{
    EffectParameterDescription p;
    p.name = name;
    p.typeWord = 8 | 0x80000000u;
    ByteWriter w;
    w.string1ln(file);
    p.value = w.get();
    return p;
}

EffectParameterDescription EffectParameterDescription::node(const std::string& name, u32 type, s32 index)
{
    return withWords(name, type, {index});
}

EffectParameterDescription EffectParameterDescription::lightTimes(const std::string& name, s32 lightIndex,
                                                                  s32 parameterIndex)
{
    return withWords(name, 12, {lightIndex, parameterIndex});
}

EffectParameterDescription EffectParameterDescription::noValue(const std::string& name, u32 type, s32 parameterIndex)
{
    EffectParameterDescription p;
    p.name = name;
    p.typeWord = type;
    if (type == 12) {
        ByteWriter w;
        w.s32_(parameterIndex);
        p.value = w.get();
    }
    return p;
}

std::vector<u8> effectMaterialRecord(const EffectMaterialDescription& material)
{
    ByteWriter out;
    writeMaterialHead(out, material.name, material.priority, material.flags);
    out.u8_(material.headerByte);
    for (u8 b : material.reservedBytes)
        out.u8_(b);
    for (u32 w : material.reservedWords)
        out.u32_(w);
    out.u32be_(static_cast<u32>(material.samplers.size()));
    for (const EffectSamplerDescription& sampler : material.samplers) {
        out.string1ln(sampler.name);
        out.u32be_(static_cast<u32>(sampler.states.size()));
        for (const auto& [id, value] : sampler.states) {
            out.u32be_(id);
            out.u32be_(value);
        }
    }
    // Unnamed placeholders count as techniques too, so currentTechnique and this count refer to
    // positions in the whole vector.
    out.u32be_(static_cast<u32>(material.techniques.size()));
    for (const EffectTechniqueDescription& technique : material.techniques) {
        out.string1ln(technique.name);
        // A placeholder ends after its name. Writing its mode map, flags or passes would make a
        // reader take them for the next technique.
        if (!technique.name)
            continue;
        out.bytes(technique.modeMap, sizeof technique.modeMap);
        out.u32be_(technique.flags);
        out.u32be_(static_cast<u32>(technique.passes.size()));
        for (const EffectPassDescription& pass : technique.passes) {
            out.string1ln(pass.name);
            out.u32be_(pass.vertexProgram);
            out.u32be_(pass.fragmentProgram);
            out.u32be_(pass.stateBlob);
        }
    }
    out.u32_(material.currentTechnique);
    out.u32_(static_cast<u32>(material.parameters.size()));
    // The value bytes carry no length of their own, so a reader has to derive it from the type
    // word. A value that does not fit its type shifts what follows, the effect source index
    // included.
    for (const EffectParameterDescription& parameter : material.parameters) {
        out.string1ln(parameter.name);
        out.u32_(parameter.typeWord);
        out.bytes(parameter.value);
    }
    out.u32be_(material.effectSourceIndex);
    return std::move(out.get());
}

// The pairs go out without a count, so the blob's length gives their number: three pairs are 24
// bytes. The byte order differs from that of the sampler states above, which are big-endian.
std::vector<u8> stateBlob(const std::vector<std::pair<u32, u32>>& states)
{
    ByteWriter out;
    for (const auto& [id, value] : states) {
        out.u32_(id);
        out.u32_(value);
    }
    return std::move(out.get());
}

} // namespace ModelTool
