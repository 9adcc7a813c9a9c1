#pragma once
// The djb string hash of the engine: h = 5381, then h = h * 31 + byte for every
// byte (bytes unsigned, arithmetic modulo 2^32). Keys in-memory tables such as the
// interned-string repository; never stored, but must stay exactly this function.
#include "base/qvtypes.h"

namespace Qv {

inline u32 djbHash(const void* data, s32 length)
{
    const u8* bytes = static_cast<const u8*>(data);
    u32 h = 5381u;
    for (s32 i = 0; i < length; ++i)
        h = h * 31u + bytes[i];
    return h;
}

} // namespace Qv
