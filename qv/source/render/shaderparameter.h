#pragma once
// The program codes a model file carries for its effect materials.
//
// Qv::ModelComponentCollection_ShaderProgram (model component 45568) is the
// table of distinct program codes, each with its parameter list; effect
// materials refer to its entries by index and add their own programs to it.
// A parameter is an interned name and six 32-bit values; two parameters are
// equal when names and values 0, 1, 4 and 5 are (values 2 and 3 take part in
// the hash only).
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"
#include "base/istring.h"
#include "scene/modelmeta.h"

namespace Qv {

class JenkinsHasher;

class ShaderParameter {
public:
    IString m_name;
    u32 m_values[6] = {0, 0, 0, 0, 0, 0};

    friend bool operator==(const ShaderParameter& a, const ShaderParameter& b)
    {
        return a.m_name == b.m_name && a.m_values[0] == b.m_values[0] && a.m_values[1] == b.m_values[1] &&
               a.m_values[4] == b.m_values[4] && a.m_values[5] == b.m_values[5];
    }
    friend bool operator!=(const ShaderParameter& a, const ShaderParameter& b) { return !(a == b); }
};

// Feeds the name's bytes, then the six values, to the hash.
void add(JenkinsHasher& hasher, const ShaderParameter& parameter);
// Equal counts and equal parameters, in order.
bool equalParameters(const Array<ShaderParameter>& a, const Array<ShaderParameter>& b);

// One program: its code bytes and its parameters.
class ModelComponent_ShaderProgram {
public:
    Array<u8> m_code;
    Array<ShaderParameter> m_parameters;
};

namespace Fp {

class ModelComponentCollection_ShaderProgram_creator : public ModelComponent_creator {
public:
    ModelComponent* create() const override;
    ModelComponent* create(InputStream& stream, ModelMeta& meta) const override;
};

} // namespace Fp

class ModelComponentCollection_ShaderProgram
    : public TypeInfoableDerived<Fp::kTypeModelComponentCollection_ShaderProgram, Fp::ModelComponent,
                                 ModelComponentCollection_ShaderProgram,
                                 Fp::ModelComponentCollection_ShaderProgram_creator> {
public:
    ModelComponentCollection_ShaderProgram();
    // Reads the record: the programs, each with its code, its parameters and
    // a flags word (bit 0: an ignored block of eight words follows).
    ModelComponentCollection_ShaderProgram(InputStream& stream, ModelMeta& meta);
    ~ModelComponentCollection_ShaderProgram() override;

    // Appends a copy of the program unless an entry with equal code bytes and
    // an equal parameter list exists.
    void add(const Array<u8>& code, const Array<ShaderParameter>& parameters);
    // Nothing to add: effect materials index the table directly.
    void addTo(ModelMeta& meta) override;

    DynamicArray<ModelComponent_ShaderProgram> m_programs;
};

template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<Fp::kTypeModelComponentCollection_ShaderProgram, Fp::ModelComponent,
                        ModelComponentCollection_ShaderProgram,
                        Fp::ModelComponentCollection_ShaderProgram_creator>::m_stypeInfo;

} // namespace Qv
