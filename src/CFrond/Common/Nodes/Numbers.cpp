/*
 * Implements the integer and float variables of table logic: their sets, arithmetic and
 * comparisons. An arithmetic slot computes a result from the stored value and its argument, then
 * hands it to the virtual Onset, so a derived class can limit the results of all of them in one
 * place. Onset ends in PlainSet, which stores the value and emits the signals through frNumberSet.
 * Signal handlers may set the same node again while a set or a test is still running, so the order
 * of reads and signals matters in both templates.
 */
#include "CFrond/Common/Nodes/Numbers.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRUtil.h"

namespace {

// The set of a number node: "old" (when the previous value was set and
// differs), "setted", then "changed" when the value (which a handler of
// "setted" may have set again) differs from the previous one.
template<class N, class T>
void frNumberSet(N& node, T& value, T v, T unset)
{
    // Kept as a copy because the store below, and handlers after it, overwrite the field.
    const T previous = value;
    value = v;
    // Setting 5 to 7 emits "old" 5, "setted" 7 and "changed" 7. From the unset state "old" is left
    // out, and setting 7 to 7 emits just "setted".
    if (!(previous == unset) && previous != v) {
        const T old = previous;
        node.EmitSignal(N::s_old, old);
    }
    // Passes the field, not v, so a value set by a handler of "old" is the one reported.
    node.EmitSignal(N::s_setted, value);
    if (value != previous)
        node.EmitSignal(N::s_changed, value);
}

// "test": from logic version 14 on the operands are copied at entry; before,
// each step reads the node's value and the caller's argument again.
template<class N, class T>
void frNumberTest(N& node, const T& value, const T& argument)
{
    // A node without an engine follows the behaviour from before version 14.
    const bool copies = node.GetEngine() && node.GetEngine()->GetLogicVersion() >= 14;
    const T valueCopy = value;
    const T argumentCopy = argument;
    // The pointers let one body serve both behaviours: through the fields, a handler of "equals"
    // that sets the number changes the comparisons after it; through the copies it does not.
    const T* v = copies ? &valueCopy : &value;
    const T* n = copies ? &argumentCopy : &argument;
    if (*n == *v)
        node.EmitSignal(N::s_equals);
    else
        node.EmitSignal(N::s_notEquals);
    if (*v > *n)
        node.EmitSignal(N::s_Number_above_N);
    else if (*n > *v)
        node.EmitSignal(N::s_N_above_Number);
    // "max" and "min" go out on every test. A number of 5 tested against 3 emits "notEquals",
    // "Number_above_N", "max" 5 and "min" 3; on a tie both report the number's own value.
    node.EmitSignal(N::s_max, *(*n > *v ? n : v));
    node.EmitSignal(N::s_min, *(*n < *v ? n : v));
}

} // namespace

// ---------------------------------------------------------------------------

FR_NODE_BEGIN(NumberBase, "NumberBase")
FR_NODE_END()

FR_NODE_BEGIN(NumberBaseINT, "NumberBaseINT")
FR_NODE_END()

FR_NODE_BEGIN(NumberBaseFLOAT, "NumberBaseFLOAT")
FR_NODE_END()

#define FR_NUMBER_MEMBERS(Provider, kind)                                                                              \
    FR_PROP_FN("Number", SetNumber, GetNumber, Provider, kUnset, 2);                                                   \
    FR_PROP_FN("skipHotseat", SetskipHotseat, GetskipHotseat, FRBoolPVP, false, 2);                                   \
    FR_SLOT("set", Onset);                                                                                             \
    FR_SLOT("test", Ontest);                                                                                           \
    FR_SLOT("add", Onadd);                                                                                             \
    FR_SLOT("sub", Onsub);                                                                                             \
    FR_SLOT("mul", Onmul);                                                                                             \
    FR_SLOT("pow", Onpow);                                                                                             \
    FR_SLOT("div", Ondiv);                                                                                             \
    FR_SLOT("mod", Onmod);                                                                                             \
    FR_SLOT("inc1", Oninc1);                                                                                           \
    FR_SLOT("dec1", Ondec1);                                                                                           \
    FR_SLOT("get", Onget);                                                                                             \
    FR_SIGNAL(s_equals, "equals", "void");                                                                             \
    FR_SIGNAL(s_notEquals, "notEquals", "void");                                                                       \
    FR_SIGNAL(s_setted, "setted", kind);                                                                               \
    FR_SIGNAL(s_old, "old", kind);                                                                                     \
    FR_SIGNAL(s_changed, "changed", kind);                                                                             \
    FR_SIGNAL(s_number, "number", kind);                                                                               \
    FR_SIGNAL(s_Number_above_N, "Number_above_N", "void");                                                             \
    FR_SIGNAL(s_N_above_Number, "N_above_Number", "void");                                                             \
    FR_SIGNAL(s_max, "max", kind);                                                                                     \
    FR_SIGNAL(s_min, "min", kind)

FR_NODE_BEGIN(IntNumber, "IntNumber")
    FR_NUMBER_MEMBERS(FRInt64PVP, "Qv::s64");
FR_NODE_END()

bool IntNumber::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

void IntNumber::PlainSet(Qv::s64 v)
{
    // Stores without any range check, also when called on a derived class, whose Onset does the
    // limiting first.
    frNumberSet(*this, value, v, kUnset);
}

void IntNumber::Onset(const Qv::s64& v)
{
    PlainSet(v);
}

void IntNumber::Ontest(const Qv::s64& n)
{
    frNumberTest(*this, value, n);
}

void IntNumber::Onadd(const Qv::s64& n)
{
    // An unset number is not treated specially: its stored kUnset, the smallest 64-bit value, is
    // the operand.
    const Qv::s64 v = FRWrapAdd(value, n);
    Onset(v);
}

void IntNumber::Onsub(const Qv::s64& n)
{
    const Qv::s64 v = FRWrapSub(value, n);
    Onset(v);
}

void IntNumber::Onmul(const Qv::s64& n)
{
    const Qv::s64 v = FRWrapMul(value, n);
    Onset(v);
}

void IntNumber::Onpow(const Qv::s64& n)
{
    // Both operands go through float, which holds whole numbers exactly just up to 16777216, so
    // 16777217 to the power 1 gives 16777216.
    const Qv::s64 v = FRTruncToInt64(powf(static_cast<float>(value), static_cast<float>(n)));
    Onset(v);
}

void IntNumber::Ondiv(const Qv::s64& n)
{
    // A zero divisor leaves the number as it is and emits nothing, not even "setted".
    if (n == 0)
        return;
    const Qv::s64 v = FRDivTrunc(value, n);
    Onset(v);
}

void IntNumber::Onmod(const Qv::s64& n)
{
    if (n == 0)
        return;
    // Floored: the result takes the sign of n.
    Qv::s64 r = FRModTrunc(value, n);
    // -7 mod 3 has the remainder -1 and becomes 2; 7 mod -3 has 1 and becomes -2. The sum cannot
    // overflow, since r and n have opposite signs here.
    if (r != 0 && ((r < 0) != (n < 0)))
        r += n;
    Onset(r);
}

void IntNumber::Oninc1()
{
    // Stepping goes through Onset too, so a ranged number already at its maximum reports
    // "overflow" instead of passing it.
    const Qv::s64 v = FRWrapAdd(value, 1);
    Onset(v);
}

void IntNumber::Ondec1()
{
    const Qv::s64 v = FRWrapAdd(value, -1);
    Onset(v);
}

// ---------------------------------------------------------------------------

FR_NODE_BEGIN(FloatNumber, "FloatNumber")
    FR_NUMBER_MEMBERS(FRFloatPVP, "float");
FR_NODE_END()

bool FloatNumber::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

Qv::s32 FloatNumber::GetState()
{
    // The unsigned casts keep the low 32 bits of the rounded value, so 4294967296 gives state 0.
    return static_cast<Qv::s32>(static_cast<Qv::u32>(static_cast<Qv::u64>(Round(value))));
}

void FloatNumber::PlainSet(float v)
{
    frNumberSet(*this, value, v, kUnset);
}

void FloatNumber::Onset(const float& v)
{
    PlainSet(v);
}

void FloatNumber::Ontest(const float& n)
{
    // Values are compared exactly, with no tolerance. A NaN argument emits "notEquals", neither
    // "above" signal, and the number's own value as both "max" and "min".
    frNumberTest(*this, value, n);
}

void FloatNumber::Onadd(const float& n)
{
    // Adding a small amount to an unset number leaves it unset, because kUnset is the lowest
    // finite float and the sum rounds back to it.
    const float v = value + n;
    Onset(v);
}

void FloatNumber::Onsub(const float& n)
{
    const float v = value - n;
    Onset(v);
}

void FloatNumber::Onmul(const float& n)
{
    // A product too large for a float becomes infinity, which a ranged number with a finite
    // maximum stores as that maximum.
    const float v = value * n;
    Onset(v);
}

void FloatNumber::Onpow(const float& n)
{
    // A negative value with a fractional exponent gives NaN, which is then set like any other
    // result.
    const float v = powf(value, n);
    Onset(v);
}

void FloatNumber::Ondiv(const float& n)
{
    // Negative zero equals zero and is caught here as well.
    if (n == 0.0f)
        return;
    const float v = value / n;
    Onset(v);
}

void FloatNumber::Onmod(const float& n)
{
    if (n == 0.0f)
        return;
    const double d = static_cast<double>(n);
    // Adding d moves a negative remainder up and the outer fmod folds the rest back: -7 mod 3 goes
    // -1, 2, 2, while 7 mod 3 goes 1, 4, 1. With a negative n the result is negative or zero, as
    // in IntNumber.
    const float v = static_cast<float>(std::fmod(std::fmod(static_cast<double>(value), d) + d, d));
    Onset(v);
}

void FloatNumber::Oninc1()
{
    // From 16777216 on, adding 1 can round back to the same float; then "setted" goes out without
    // "changed".
    const float v = value + 1.0f;
    Onset(v);
}

void FloatNumber::Ondec1()
{
    const float v = value - 1.0f;
    Onset(v);
}
