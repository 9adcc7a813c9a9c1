/*
 * Null-tolerant text length, bit queries, and float and 64-bit arithmetic with a defined result
 * for every input: NaN becomes 0 and values out of range stop at the limits.
 */
#include "CFrond/Common/FRUtil.h"

unsigned StrLen(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p)
        ++p;
    return static_cast<unsigned>(p - text);
}

int GetFirstBit(int v)
{
    const unsigned bits = static_cast<unsigned>(v);
    // __builtin_ctz is undefined for 0, so 0 has to leave here.
    if (bits == 0)
        return -1;
    return __builtin_ctz(bits);
}

int GetBitNum(int v)
{
    return __builtin_popcount(static_cast<unsigned>(v));
}

long long Round(float x)
{
    if (x != x)
        return 0;
    // 2.5f becomes 3.0f and gives 3; -2.5f becomes -3.0f and gives -3.
    return FRTruncToInt64(x < 0.0f ? x - 0.5f : x + 0.5f);
}

Qv::s64 FRTruncToInt64(float x)
{
    if (x != x)
        return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (x >= 9223372036854775808.0f)
        return Qv::s64(9223372036854775807LL);
    if (x <= -9223372036854775808.0f)
        return Qv::s64(-9223372036854775807LL - 1);
    return static_cast<Qv::s64>(x);
}

Qv::s64 FRTruncToInt32(float x)
{
    if (x != x)
        return 0;
    if (x <= -2147483648.0f)
        return -2147483648LL;
    // 2^31 is the first float beyond the range.
    if (x >= 2147483648.0f)
        return 2147483647LL;
    return static_cast<Qv::s64>(static_cast<Qv::s32>(x));
}

Qv::s64 FRSaturatingAdd(Qv::s64 a, Qv::s64 b)
{
    Qv::s64 sum;
    // A sum overflows only when both operands have the same sign, so the sign of b alone picks the
    // limit.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? Qv::s64(9223372036854775807LL) : Qv::s64(-9223372036854775807LL - 1);
    return sum;
}

Qv::s64 FRSaturatingSub(Qv::s64 a, Qv::s64 b)
{
    Qv::s64 difference;
    // Here the limit is the opposite one: subtracting a negative b can only overflow upward.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? Qv::s64(9223372036854775807LL) : Qv::s64(-9223372036854775807LL - 1);
    return difference;
}
