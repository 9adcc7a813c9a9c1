#pragma once
// Small helpers shared by the logic node classes.
#include "base/qvtypes.h"

// Length of a zero-terminated text; 0 for null.
unsigned StrLen(const char* text);

// Index 0 to 31 of the lowest set bit; -1 when v is 0.
int GetFirstBit(int v);

// Number of set bits among the 32.
int GetBitNum(int v);

// True for '0' to '9'.
inline bool IsNumeric(char c)
{
    return c >= '0' && c <= '9';
}

// Half away from zero: x + 0.5 (x - 0.5 when negative) in single precision,
// truncated toward zero. Values beyond the 64-bit range saturate; NaN gives 0.
long long Round(float x);
inline long long Round(long long x)
{
    return x;
}

// A float truncated toward zero into the signed 64-bit range (saturating;
// NaN gives 0).
Qv::s64 FRTruncToInt64(float x);

// a + b, held at the 64-bit limits instead of overflowing.
Qv::s64 FRSaturatingAdd(Qv::s64 a, Qv::s64 b);
// a - b, held at the 64-bit limits instead of overflowing.
Qv::s64 FRSaturatingSub(Qv::s64 a, Qv::s64 b);
// The value held at the signed 32-bit limits.
inline Qv::s32 FRClampToInt32(Qv::s64 v)
{
    return v < -2147483647LL - 1 ? -2147483647 - 1 : v > 2147483647LL ? 2147483647 : static_cast<Qv::s32>(v);
}

// A float truncated toward zero into the signed 32-bit range (saturating;
// NaN gives 0), widened.
Qv::s64 FRTruncToInt32(float x);

// 64-bit integer arithmetic that wraps in two's complement (done unsigned,
// so overflow is defined).
inline Qv::s64 FRWrapAdd(Qv::s64 a, Qv::s64 b)
{
    return static_cast<Qv::s64>(static_cast<Qv::u64>(a) + static_cast<Qv::u64>(b));
}
inline Qv::s64 FRWrapSub(Qv::s64 a, Qv::s64 b)
{
    return static_cast<Qv::s64>(static_cast<Qv::u64>(a) - static_cast<Qv::u64>(b));
}
inline Qv::s64 FRWrapMul(Qv::s64 a, Qv::s64 b)
{
    return static_cast<Qv::s64>(static_cast<Qv::u64>(a) * static_cast<Qv::u64>(b));
}
// The two's-complement absolute value: the most negative value stays.
inline Qv::s64 FRWrapAbs(Qv::s64 a)
{
    return a < 0 ? FRWrapSub(0, a) : a;
}
// a / b truncated toward zero, for b other than 0. The one quotient that does
// not fit (the most negative value / -1) wraps to the most negative value
// instead of trapping.
inline Qv::s64 FRDivTrunc(Qv::s64 a, Qv::s64 b)
{
    return b == -1 ? FRWrapSub(0, a) : a / b;
}
// The remainder of the truncating division (the sign of a), for b other
// than 0; anything mod -1 is 0 (the most negative value mod -1 traps
// otherwise).
inline Qv::s64 FRModTrunc(Qv::s64 a, Qv::s64 b)
{
    return b == -1 ? 0 : a % b;
}
