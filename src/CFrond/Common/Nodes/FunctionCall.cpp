/*
 * Builds the texts and keeps the call count for the subroutine nodes, whose templates live in the
 * header. A caller's call must first pass StartCall, which raises Called; the header's Return and
 * cancel paths lower it again through LowerCalled, so the two sides have to stay paired. The
 * descriptors at the end register the two abstract bases with their properties and signals.
 */
#include "CFrond/Common/Nodes/FunctionCall.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"

const char* FRSubroutineName(char* buffer, const char* prefix, const char* a, const char* b, const char* suffix)
{
    enum { kLast = 95 };
    int n = 0;
    const char* pieces[] = {prefix, a, "_", b, suffix};
    for (const char* piece : pieces) {
        // Stopping at 95 leaves room for the final zero in the callers' 96-byte buffers.
        for (; *piece && n < kLast; ++piece)
            buffer[n++] = *piece;
    }
    buffer[n] = 0;
    return buffer;
}

FRStr FRPendingCallText(FREngine* engine, FunctionCallerBase* caller, const FRStr& argument)
{
    // Long arguments or names are cut at the end of the buffer.
    enum { kSize = 2048 };
    char text[kSize];
    unsigned n = 0;
    auto append = [&](const char* piece, unsigned length) {
        // Once 2047 characters are in, later pieces add nothing, so a cut text also loses its
        // closing parenthesis. MakeText gets the length, so no final zero is written.
        for (unsigned i = 0; i < length && n < kSize - 1; ++i)
            text[n++] = piece[i];
    };
    const FRStr name = FRObjectName(caller);
    append(name.GetText(), name.GetLength());
    append(" calls(", 7);
    append(argument.GetText(), argument.GetLength());
    append(")", 1);
    return FRPropertyValueProviderBase::MakeText(engine, text, n);
}

void FRPendingCallParseError(FRPropertyValueProviderBase& provider)
{
    provider.SetError("a pending call has no text form");
}

int FunctionCallerBase::StartCall()
{
    // With maxConcurrency 1, calls pass at Called 0 and 1, and the next is refused at 2.
    if (maxConcurrency < Called) {
        EmitSignal(s_maxConcurrencyReached);
        return 0;
    }
    // Adding as unsigned keeps a wrap at the largest count from being signed overflow.
    Called = static_cast<Qv::s64>(static_cast<Qv::u64>(Called) + 1u);
    return 1;
}

bool FunctionCallerBase::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, GetCallSkipHotSeat());
}

void FunctionCallerBase::Reset()
{
    Called = 0;
}

bool FunctionCallBase::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, SkipHotseat);
}

// The roots only serve as bases: a logic file cannot make nodes of them.
FR_ABSTRACT_NODE_BEGIN(FunctionCallerBase, "FunctionCallerBase")
    desc.m_BaseClassMark = 1;
    FR_PROP(Called, FRInt64PVP, 0, 3);
    FR_PROP(SkipHotseat, FRBoolPVP, false, 2);
    FR_PROP(maxConcurrency, FRInt64PVP, 1, 2);
    FR_SIGNAL(s_maxConcurrencyReached, "maxConcurrencyReached", "void");
FR_NODE_END()

FR_ABSTRACT_NODE_BEGIN(FunctionCallBase, "FunctionCallBase")
    desc.m_BaseClassMark = 1;
    FR_PROP(SkipHotseat, FRBoolPVP, false, 2);
    FR_PROP(queueSize, FRInt64PVP, 42, 2);
    FR_PROP(queueType, FRQueueTypePVP, 1, 2);
    FR_SIGNAL(s_return_without_call, "return_without_call", "void");
FR_NODE_END()
