/*
 * Keeps a number between two bounds and draws random values from that range. Plain sets, the
 * inherited arithmetic and the random draws all arrive at Onset, which limits the value, stores it
 * through PlainSet and then reports a crossed bound. Moving one bound past the other takes the
 * other along, after which a current value left outside goes through Onset again. Initialize
 * remembers the bounds and Reset brings them back.
 */
#include "CFrond/Common/Nodes/RangedRandom.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"

namespace {

// The range check of a set: above Max stores Max and reports "overflow",
// below Min stores Min (Max when the bounds are crossed) and reports
// "underflow"; a value in range is a plain set.
template<class N, class T>
void frRangedSet(N& node, T v)
{
    // Max is tested first. With crossed bounds, such as Min 10 and Max 0, 5 overflows to 0 and -1
    // underflows to 0, so Max is the result either way.
    if (v > node.Max) {
        // A number already at the bound is not set again: at 10 with Max 10, a set to 12 emits
        // "overflow" but no "setted".
        if (!(node.value == node.Max))
            node.PlainSet(node.Max);
        node.EmitSignal(N::s_overflow);
    } else if (v < node.Min) {
        const T bound = node.Min > node.Max ? node.Max : node.Min;
        if (!(node.value == bound))
            node.PlainSet(bound);
        node.EmitSignal(N::s_underflow);
    } else {
        node.PlainSet(v);
    }
}

} // namespace

#define FR_RANGED_MEMBERS(Provider, zero)                                                                              \
    FR_PROP_FN("Min", SetMin, GetMin, Provider, zero, 2);                                                              \
    FR_PROP_FN("Max", SetMax, GetMax, Provider, zero, 2);                                                              \
    FR_SLOT("setMinValue", OnsetMinValue);                                                                             \
    FR_SLOT("setMaxValue", OnsetMaxValue);                                                                             \
    FR_SLOT("setMin", OnsetMin);                                                                                       \
    FR_SLOT("setMax", OnsetMax);                                                                                       \
    FR_SLOT("setRandom", OnsetRandom);                                                                                 \
    FR_SLOT("setDifferentRandom", OnsetDifferentRandom);                                                               \
    FR_SIGNAL(s_overflow, "overflow", "void");                                                                         \
    FR_SIGNAL(s_underflow, "underflow", "void")

// ---------------------------------------------------------------------------

FR_NODE_BEGIN(IntRangedNumber, "IntRangedNumber")
    FR_RANGED_MEMBERS(FRInt64PVP, 0);
FR_NODE_END()

void IntRangedNumber::Initialize()
{
    initialMin = Min;
    initialMax = Max;
}

bool IntRangedNumber::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

void IntRangedNumber::Reset()
{
    // Writes the fields directly, so a reset emits no signals and runs no range check.
    value = resetValue;
    Min = initialMin;
    Max = initialMax;
}

void IntRangedNumber::Onset(const Qv::s64& v)
{
    frRangedSet(*this, v);
}

void IntRangedNumber::OnsetMinValue(const Qv::s64& m)
{
    // Stored before the other bound is adjusted: the nested OnsetMaxValue then finds m equal to
    // Min and does not call back, which ends the recursion.
    Min = m;
    if (m > Max)
        OnsetMaxValue(m);
    // With range 0 to 10 and value 4, a new minimum of 20 first raises Max to 20, then sends 4
    // through Onset, which stores 20 and emits "underflow".
    if (value < Min) {
        const Qv::s64 v = value;
        Onset(v);
    }
}

void IntRangedNumber::OnsetMaxValue(const Qv::s64& m)
{
    Max = m;
    if (m < Min)
        OnsetMinValue(m);
    // With range 0 to 10 and value 4, a new maximum of -5 lowers Min to -5 as well, then stores -5
    // and emits "overflow".
    if (value > Max) {
        const Qv::s64 v = value;
        Onset(v);
    }
}

Qv::s64 IntRangedNumber::Draw()
{
    // Unsigned arithmetic keeps the width of a very wide range from overflowing. For -5 to 5 the
    // bound is 10, and a draw of 3 gives -2. m_Engine must be set.
    const Qv::u64 bound = static_cast<Qv::u64>(Max) - static_cast<Qv::u64>(Min);
    const Qv::u64 r = m_Engine->GetRandom().getU64(bound);
    return static_cast<Qv::s64>(static_cast<Qv::u64>(Min) + r);
}

void IntRangedNumber::OnsetRandom()
{
    const Qv::s64 v = Draw();
    Onset(v);
}

void IntRangedNumber::OnsetDifferentRandom()
{
    // Equal bounds leave no different value to draw, and the loop below might not end. Nothing is
    // set or emitted, even if the number lies elsewhere.
    if (Min == Max)
        return;
    Qv::s64 v = Draw();
    while (v == value)
        v = Draw();
    Onset(v);
}

// ---------------------------------------------------------------------------

FR_NODE_BEGIN(FloatRangedNumber, "FloatRangedNumber")
    FR_RANGED_MEMBERS(FRFloatPVP, 0.0f);
FR_NODE_END()

void FloatRangedNumber::Initialize()
{
    initialMin = Min;
    initialMax = Max;
}

bool FloatRangedNumber::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

void FloatRangedNumber::Reset()
{
    value = resetValue;
    Min = initialMin;
    // The bounds return together with the value, undoing what the slots changed during play.
    Max = initialMax;
}

void FloatRangedNumber::Onset(const float& v)
{
    frRangedSet(*this, v);
}

void FloatRangedNumber::OnsetMinValue(const float& m)
{
    // Works as in IntRangedNumber: the bound must be stored before the nested call so that the two
    // methods do not call each other endlessly.
    Min = m;
    if (m > Max)
        OnsetMaxValue(m);
    if (value < Min) {
        const float v = value;
        Onset(v);
    }
}

void FloatRangedNumber::OnsetMaxValue(const float& m)
{
    Max = m;
    if (m < Min)
        OnsetMinValue(m);
    // Checked after both bounds have settled, so Onset limits the value against the final range.
    if (value > Max) {
        const float v = value;
        Onset(v);
    }
}

float FloatRangedNumber::Draw()
{
    const Qv::u32 x = m_Engine->GetRandom().getU32();
    // Dropping 9 bits leaves 23, and 8388608 is 2 to the 23rd, so u runs from 0 to just below 1.
    // With x = 2147483648, u is 0.5 and a range of 0 to 10 gives 5.
    const float u = static_cast<float>(x >> 9) / 8388608.0f;
    const float span = (Max - Min) * u;
    return Min + span;
}

void FloatRangedNumber::OnsetRandom()
{
    const float v = Draw();
    Onset(v);
}

void FloatRangedNumber::OnsetDifferentRandom()
{
    if (Min == Max)
        return;
    // A NaN bound would never give a different draw.
    if (Min != Min || Max != Max)
        return;
    float v = Draw();
    // Rounding can make many draws land on the same float in a narrow range, so the number of
    // tries is capped.
    for (int tries = 0; v == value && tries < 1000000; ++tries)
        v = Draw();
    // When the tries run out the number stays as it is and no signal goes out.
    if (v == value)
        return;
    Onset(v);
}
