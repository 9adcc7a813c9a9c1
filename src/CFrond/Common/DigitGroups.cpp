/*
 * Turns a number into decimal digits in 16-bit units with a separator between groups, built
 * backwards and then reversed into the caller's buffer.
 */
#include "CFrond/Common/DigitGroups.h"

Qv::s32 formatDigitGroups(unsigned long long value, Qv::s32 groupSize, const Qv::u16* separator,
                          Qv::s32 separatorLength, Qv::u16* out, Qv::s32 capacity)
{
    if (!separator || separatorLength < 0)
        separatorLength = 0;
    // 20 digits at most, and a separator before every digit at worst.
    enum { kMaxSeparator = 8 };
    if (separatorLength > kMaxSeparator)
        separatorLength = kMaxSeparator;
    Qv::u16 reversed[20 * (1 + kMaxSeparator)];
    Qv::s32 count = 0;
    Qv::s32 inGroup = 0;
    // Runs once even for zero, giving "0"; 1234567 in groups of 3 is held as 765,432,1.
    do {
        if (groupSize > 0 && inGroup == groupSize) {
            // Stored back to front, since the final copy reverses it.
            for (Qv::s32 i = separatorLength - 1; i >= 0; --i)
                reversed[count++] = separator[i];
            inGroup = 0;
        }
        reversed[count++] = static_cast<Qv::u16>('0' + value % 10);
        ++inGroup;
        value /= 10;
    } while (value > 0);
    Qv::s32 written = 0;
    while (count > 0 && written < capacity)
        out[written++] = reversed[--count];
    return written;
}
