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
