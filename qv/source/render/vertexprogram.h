#pragma once
// Vertex programs (root type 61440, "VertexProgram"): loadable objects that
// name a per-vertex transform for immediate-mode drawing: vertices already in
// clip space, model-space vertices through the current matrices, and the
// cartoon variant. This target has no immediate-mode drawing, so the kinds
// load and register like every other engine type, but running one is the
// fatal stop.
//
// Record (after the type id): one little-endian u32, the kind's parameter
// word, which nothing interprets here.
#include "base/typeinfo.h"
#include "scene/typeids.h"

namespace Qv {

class Graphics;
class InputStream;
class VertexProgram;
// The vertex of the immediate-mode interface (never built on this target).
struct VerteXX;

class VertexProgram_creator
{
public:
    virtual ~VertexProgram_creator();
    // The root's: the fatal stop (the root kind is abstract).
    virtual VertexProgram *create(InputStream &stream) const;
};

class VertexProgram : public TypeInfoableRoot<Fp::kTypeVertexProgramFirst, VertexProgram, VertexProgram_creator>
{
public:
    VertexProgram() = default;
    virtual ~VertexProgram();
    VertexProgram(const VertexProgram &) = delete;
    VertexProgram &operator=(const VertexProgram &) = delete;

    // The fatal stop on this target.
    virtual void run(Graphics &graphics, VerteXX &vertex) = 0;

    // The parameter word of the record.
    u32 m_parameter = 0;
};

// Every kind reads the parameter word with a must-succeed read.
template<class T>
class VertexProgramKind_creator : public VertexProgram_creator
{
public:
    VertexProgram *create(InputStream &stream) const override;
};

class VertexProgram_ClipSpacePush;
class VertexProgram_ModelSpacePush;
class VertexProgram_CartoonPush;
using VertexProgram_ClipSpacePush_creator = VertexProgramKind_creator<VertexProgram_ClipSpacePush>;
using VertexProgram_ModelSpacePush_creator = VertexProgramKind_creator<VertexProgram_ModelSpacePush>;
using VertexProgram_CartoonPush_creator = VertexProgramKind_creator<VertexProgram_CartoonPush>;

class VertexProgram_ClipSpacePush
    : public TypeInfoableDerived<0xF001u, VertexProgram, VertexProgram_ClipSpacePush,
                                 VertexProgram_ClipSpacePush_creator>
{
public:
    void run(Graphics &graphics, VerteXX &vertex) override;
};

class VertexProgram_ModelSpacePush
    : public TypeInfoableDerived<0xF002u, VertexProgram, VertexProgram_ModelSpacePush,
                                 VertexProgram_ModelSpacePush_creator>
{
public:
    void run(Graphics &graphics, VerteXX &vertex) override;
};

class VertexProgram_CartoonPush
    : public TypeInfoableDerived<0xF003u, VertexProgram, VertexProgram_CartoonPush, VertexProgram_CartoonPush_creator>
{
public:
    void run(Graphics &graphics, VerteXX &vertex) override;
};

// A vertex program of the kind that the type id names (replacement ids
// followed), read from the stream; an id the registry lacks below the root is
// the fatal stop.
VertexProgram *createVertexProgram(u32 typeId, InputStream &stream);

template<>
TypeInfo_WithCreatorRoot<VertexProgram_creator>
    TypeInfoableRoot<Fp::kTypeVertexProgramFirst, VertexProgram, VertexProgram_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<VertexProgram_creator>
    TypeInfoableDerived<0xF001u, VertexProgram, VertexProgram_ClipSpacePush,
                        VertexProgram_ClipSpacePush_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<VertexProgram_creator>
    TypeInfoableDerived<0xF002u, VertexProgram, VertexProgram_ModelSpacePush,
                        VertexProgram_ModelSpacePush_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<VertexProgram_creator>
    TypeInfoableDerived<0xF003u, VertexProgram, VertexProgram_CartoonPush, VertexProgram_CartoonPush_creator>::m_stypeInfo;

} // namespace Qv
