#pragma once
// The arithmetic of the two number kinds of the flow-control nodes, one
// overload per kind: signed 64-bit integers wrap in two's complement and
// never trap, 32-bit floats follow IEEE.
#include <cmath>

#include "CFrond/Common/FRUtil.h"

inline Qv::s64 FRPlus(Qv::s64 a, Qv::s64 b)
{
    return FRWrapAdd(a, b);
}
inline float FRPlus(float a, float b)
{
    return a + b;
}
inline Qv::s64 FRMinus(Qv::s64 a, Qv::s64 b)
{
    return FRWrapSub(a, b);
}
inline float FRMinus(float a, float b)
{
    return a - b;
}
inline Qv::s64 FRTimes(Qv::s64 a, Qv::s64 b)
{
    return FRWrapMul(a, b);
}
inline float FRTimes(float a, float b)
{
    return a * b;
}
// For b other than zero: truncated toward zero (the most negative integer
// / -1 is itself).
inline Qv::s64 FRQuotient(Qv::s64 a, Qv::s64 b)
{
    return FRDivTrunc(a, b);
}
inline float FRQuotient(float a, float b)
{
    return a / b;
}
// For b other than zero: the remainder with the sign of a (for floats fmod
// in double precision).
inline Qv::s64 FRRemainder(Qv::s64 a, Qv::s64 b)
{
    return FRModTrunc(a, b);
}
inline float FRRemainder(float a, float b)
{
    return static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b)));
}
// a to the power b; for integers taken in floats, plus 0.5, truncated into
// the 32-bit range (NaN 0).
inline Qv::s64 FRPower(Qv::s64 a, Qv::s64 b)
{
    return FRTruncToInt32(powf(static_cast<float>(a), static_cast<float>(b)) + 0.5f);
}
inline float FRPower(float a, float b)
{
    return powf(a, b);
}
// The integer's two's-complement absolute value; the float without its sign.
inline Qv::s64 FRAbsolute(Qv::s64 a)
{
    return FRWrapAbs(a);
}
inline float FRAbsolute(float a)
{
    return std::fabs(a);
}
