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
    const float shifted = x < 0.0f ? x - 0.5f : x + 0.5f;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (shifted >= 9223372036854775808.0f)
        return 0x7FFFFFFFFFFFFFFFLL;
    if (shifted <= -9223372036854775808.0f)
        return -0x7FFFFFFFFFFFFFFFLL - 1;
    return static_cast<long long>(shifted);
}
