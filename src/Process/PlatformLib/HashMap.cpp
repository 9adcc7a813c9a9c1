/*
 * Hashes a run of bytes for map keys, letting the 32-bit sums wrap.
 */
#include "Process/PlatformLib/HashMap.h"

namespace PlatformLib {

Qv::u32 OneAtATimeHash(const void* data, Qv::s32 length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    Qv::u32 h = 0;
    for (Qv::s32 i = 0; i < length; ++i) {
        // Leading zero bytes leave h at 0.
        h += bytes[i];
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

} // namespace PlatformLib
