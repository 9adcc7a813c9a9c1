/*
 * Loads a table of shader programs from a model stream and lets further programs be added to it.
 * The creator object and the static type info tie the table's type to its two constructors, the
 * empty one and the one that reads a stream. Reading appends the entries exactly as they come,
 * while add() first searches for an equal one, and both work on m_programs.
 */
#include "render/shaderparameter.h"

#include <cstring>

#include "base/inputstream.h"
#include "base/jenkins.h"
#include "scene/modelcheck.h"

namespace Qv {

void add(JenkinsHasher& hasher, const ShaderParameter& parameter)
{
    hasher.add(parameter.m_name.chars(), parameter.m_name.length());
    for (u32 v : parameter.m_values)
        hasher.add_u32(v);
}

namespace Fp {

namespace {

// Defined ahead of the type info below because objects in one source file are initialised in order
// of definition, and the type info's constructor is handed this one.
ModelComponentCollection_ShaderProgram_creator shaderProgramCollectionCreator;

} // namespace

ModelComponent* ModelComponentCollection_ShaderProgram_creator::create() const
{
    return new ModelComponentCollection_ShaderProgram();
}

ModelComponent* ModelComponentCollection_ShaderProgram_creator::create(InputStream& stream, ModelMeta& meta) const
{
    return new ModelComponentCollection_ShaderProgram(stream, meta);
}

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<Fp::kTypeModelComponentCollection_ShaderProgram, Fp::ModelComponent,
                        ModelComponentCollection_ShaderProgram,
                        Fp::ModelComponentCollection_ShaderProgram_creator>::m_stypeInfo(
        Fp::kTypeModelComponentCollection_ShaderProgram, "ModelComponentCollection_ShaderProgram",
        Fp::ModelComponent::m_stypeInfo, Fp::shaderProgramCollectionCreator);

ModelComponentCollection_ShaderProgram::ModelComponentCollection_ShaderProgram() = default;

ModelComponentCollection_ShaderProgram::ModelComponentCollection_ShaderProgram(InputStream& stream, ModelMeta&)
{
    // A program takes at least its code length, parameter count and flags.
    const s32 programs = Fp::readModelCount(stream, 12, "shader program count");
    m_programs.reserve(programs);
    // Entries are appended without a search for duplicates, so each keeps its position from the
    // stream and indices into the table stay right.
    for (s32 p = 0; p < programs; ++p) {
        ModelComponent_ShaderProgram& program = m_programs.add();
        // The length goes through the check before it sizes the allocation and the read.
        const s32 length = Fp::checkModelLength(stream, stream.fread_u32(), "shader program code length");
        program.m_code.allocate(length);
        stream.fread_(program.m_code.getItems(), length);
        // A parameter takes at least its name length and eight words.
        const s32 parameters = Fp::readModelCount(stream, 33, "shader parameter count");
        program.m_parameters.allocate(parameters);
        for (ShaderParameter& parameter : program.m_parameters) {
            stream.fread_1ln(parameter.m_name);
            for (u32& v : parameter.m_values)
                v = stream.fread_u32();
            // These 8 bytes are read past, not kept. With the 24 bytes of the six values they make
            // up the 32 that the minimum of 33 counts beside the name length.
            Fp::skipModelBytes(stream, 8);
        }
        // Only bit 0 is tested: flags 3 skip the block, flags 2 do not. The skip leaves the stream
        // at the next program's count of code bytes.
        if (stream.fread_u32() & 1)
            Fp::skipModelBytes(stream, 32);
    }
}

ModelComponentCollection_ShaderProgram::~ModelComponentCollection_ShaderProgram() = default;

bool equalParameters(const Array<ShaderParameter>& a, const Array<ShaderParameter>& b)
{
    // Must come first, as the loop indexes both arrays by the count of a.
    if (a.getCount() != b.getCount())
        return false;
    for (s32 i = 0; i < a.getCount(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}


void ModelComponentCollection_ShaderProgram::add(const Array<u8>& code, const Array<ShaderParameter>& parameters)
{
    // Lengths are compared before bytes, so memcmp stays within both arrays, and empty codes match
    // without calling it. A match keeps the stored entry unchanged, including its parameters'
    // values 2 and 3, which the comparison ignores.
    for (const ModelComponent_ShaderProgram& program : m_programs)
        if (program.m_code.getCount() == code.getCount() &&
            (code.getCount() == 0 ||
             std::memcmp(program.m_code.getItems(), code.getItems(), std::size_t(code.getCount())) == 0) &&
            equalParameters(program.m_parameters, parameters))
            return;
    ModelComponent_ShaderProgram& program = m_programs.add();
    program.m_code = code;
    program.m_parameters = parameters;
}

void ModelComponentCollection_ShaderProgram::addTo(ModelMeta&) {}

} // namespace Qv
