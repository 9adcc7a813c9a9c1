/*
 * Enters the vertex program root and its three push kinds in the type registry and makes one from
 * a record. createVertexProgram looks up a creator below the root by type id; that creator makes
 * the object and reads its single parameter word from the stream. Nothing here acts on the word,
 * and run on any of the three kinds is the fatal stop.
 */
#include "render/vertexprogram.h"

#include "base/inputstream.h"
#include "base/syserror.h"
#include "scene/modelcheck.h"

namespace Qv {

namespace {

// Defined above the type infos that take them, because objects of one file are initialised in the
// order of their definitions.
VertexProgram_creator rootCreator;
VertexProgram_ClipSpacePush_creator clipSpaceCreator;
VertexProgram_ModelSpacePush_creator modelSpaceCreator;
VertexProgram_CartoonPush_creator cartoonCreator;

[[noreturn]] void stopRun() { fatalStop("vertex program: running a vertex program is not supported"); }

} // namespace

// Has to stay ahead of the three derived infos, which name it as their parent while they are being
// initialised.
template<>
TypeInfo_WithCreatorRoot<VertexProgram_creator>
    TypeInfoableRoot<Fp::kTypeVertexProgramFirst, VertexProgram, VertexProgram_creator>::m_stypeInfo(
        Fp::kTypeVertexProgramFirst, "VertexProgram", rootCreator);
template<>
TypeInfo_WithCreatorDerived<VertexProgram_creator>
    TypeInfoableDerived<0xF001u, VertexProgram, VertexProgram_ClipSpacePush,
                        VertexProgram_ClipSpacePush_creator>::m_stypeInfo(0xF001u, "VertexProgram_ClipSpacePush",
                                                                         VertexProgram::m_stypeInfo,
                                                                         clipSpaceCreator);
template<>
TypeInfo_WithCreatorDerived<VertexProgram_creator>
    TypeInfoableDerived<0xF002u, VertexProgram, VertexProgram_ModelSpacePush,
                        VertexProgram_ModelSpacePush_creator>::m_stypeInfo(0xF002u, "VertexProgram_ModelSpacePush",
                                                                          VertexProgram::m_stypeInfo,
                                                                          modelSpaceCreator);
template<>
TypeInfo_WithCreatorDerived<VertexProgram_creator>
    TypeInfoableDerived<0xF003u, VertexProgram, VertexProgram_CartoonPush, VertexProgram_CartoonPush_creator>::m_stypeInfo(
        0xF003u, "VertexProgram_CartoonPush", VertexProgram::m_stypeInfo, cartoonCreator);

VertexProgram_creator::~VertexProgram_creator() = default;

// Reads nothing from the stream: VertexProgram has a pure virtual run, so there is no object to
// make.
VertexProgram *VertexProgram_creator::create(InputStream &) const
{
    fatalStop("vertex program: the root kind cannot be created");
}

// Expects the stream just past the type id, at the parameter word. The new object passes to the
// caller as a plain pointer.
template<class T>
VertexProgram *VertexProgramKind_creator<T>::create(InputStream &stream) const
{
    T *program = new T();
    program->m_parameter = stream.fread_u32();
    return program;
}

// The body of create is in this file alone, so a further kind needs its own line here.
template class VertexProgramKind_creator<VertexProgram_ClipSpacePush>;
template class VertexProgramKind_creator<VertexProgram_ModelSpacePush>;
template class VertexProgramKind_creator<VertexProgram_CartoonPush>;

VertexProgram::~VertexProgram() = default;

void VertexProgram_ClipSpacePush::run(Graphics &, VerteXX &) { stopRun(); }
void VertexProgram_ModelSpacePush::run(Graphics &, VerteXX &) { stopRun(); }
void VertexProgram_CartoonPush::run(Graphics &, VerteXX &) { stopRun(); }

VertexProgram *createVertexProgram(u32 typeId, InputStream &stream)
{
    return Fp::findCreatorBelow(VertexProgram::m_stypeInfo, typeId, "vertex program").create(stream);
}

} // namespace Qv
