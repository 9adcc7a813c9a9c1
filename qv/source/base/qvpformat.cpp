/*
 * XORs a buffer in place with a generated keystream, so a second call with the same length
 * restores it.
 */
#include "base/qvpformat.h"

namespace Qv {

void qvpScrambleTable(u8* data, s32 length)
{
    u32 z1 = kQvpScrambleSeed1, z2 = kQvpScrambleSeed2, z3 = kQvpScrambleSeed3, z4 = kQvpScrambleSeed4;
    s32 i = 0;
    while (i < length) {
        z1 = ((z1 & 0xFFFFFFFEu) << 18) ^ (((z1 << 6) ^ z1) >> 13);
        z2 = ((z2 & 0xFFFFFFF8u) << 2) ^ (((z2 << 2) ^ z2) >> 27);
        z3 = ((z3 & 0xFFFFFFF0u) << 7) ^ (((z3 << 13) ^ z3) >> 21);
        z4 = ((z4 & 0xFFFFFF80u) << 13) ^ (((z4 << 3) ^ z4) >> 12);
        u32 word = z1 ^ z2 ^ z3 ^ z4;
        // The last word may be used in part: for length 6, the second word supplies just its two
        // low bytes.
        for (s32 k = 0; k < 4 && i < length; ++k, ++i)
            data[i] ^= static_cast<u8>(word >> (8 * k));
    }
}

} // namespace Qv
