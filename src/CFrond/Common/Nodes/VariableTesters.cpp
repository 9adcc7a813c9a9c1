/*
 * Compares a watched holder's state with the limit, reading the state once per test and answering
 * with signals. The limit type decides which getter is used, and kVoid whether the signals carry
 * the state. The rule for older tables is applied to the limit at initialisation, before the limit
 * is kept for Reset, and again after a load.
 */
#include "CFrond/Common/Nodes/VariableTesters.h"

#include <type_traits>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRUtil.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/Common/Nodes/UnsetValues.h"

template<class L, bool kVoid>
void FRVariableTesterBase<L, kVoid>::ApplyCompatibility()
{
    const L unset = std::is_same_v<L, float> ? L(FRUnset::kFloat) : L(FRUnset::kInt);
    // Up to logic version 8 an unset limit counts as 0, so a state of 0 gives "equals" there but
    // "over" in later versions.
    if (limit == unset && m_Engine && m_Engine->GetLogicVersion() <= 8)
        limit = L(0);
}

template<class L, bool kVoid>
void FRVariableTesterBase<L, kVoid>::Emit(int signal, Qv::s64 value)
{
    if constexpr (kVoid)
        EmitSignal(signal);
    else
        EmitSignal(signal, value);
}

template<class L, bool kVoid>
void FRVariableTesterBase<L, kVoid>::Ontest()
{
    if (!Number)
        return;
    L s;
    Qv::s64 carried;
    if constexpr (std::is_same_v<L, float>) {
        s = Number->GetStateF();
        // Only the carried number becomes an integer; the comparisons below use the float itself.
        carried = FRTruncToInt64(s);
    } else {
        s = static_cast<Qv::s64>(Number->GetState());
        carried = s;
    }
    if (s < limit)
        Emit(s_under, carried);
    else if (s > limit)
        Emit(s_over, carried);
    // A separate step, not a further else: state 3 against limit 5 gives "under" and then
    // "notEquals". The limit is read again here, so a handler that changed it in between affects
    // this answer, while the state stays as first read.
    if (s == limit)
        Emit(s_equals, carried);
    else
        Emit(s_notEquals, carried);
}

// The member bodies above are visible only in this file, so each combination a node class uses has
// to be instantiated here.
template class FRVariableTesterBase<Qv::s64, false>;
template class FRVariableTesterBase<Qv::s64, true>;
template class FRVariableTesterBase<float, false>;
template class FRVariableTesterBase<float, true>;

// The kind follows kVoid, not the limit type: a float tester that carries a value still declares
// "Qv::s64".
#define FR_TESTER_MEMBERS(Provider, def, kind)                                                                         \
    FR_PROP_FN("Number", SetNumber, GetNumber, FRObjectPVPStateHolder, nullptr, 2);                                    \
    FR_PROP_FN("limit", Setlimit, Getlimit, Provider, def, 2);                                                         \
    FR_SLOT("setLimit", OnsetLimit);                                                                                   \
    FR_SLOT("test", Ontest);                                                                                           \
    FR_SIGNAL(s_under, "under", kind);                                                                                 \
    FR_SIGNAL(s_over, "over", kind);                                                                                   \
    FR_SIGNAL(s_equals, "equals", kind);                                                                               \
    FR_SIGNAL(s_notEquals, "notEquals", kind)

FR_NODE_BEGIN(VariableTesterINT_INT, "VariableTesterINT_INT")
    FR_TESTER_MEMBERS(FRInt64PVP, FRUnset::kInt, "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(VariableTesterINT_VOID, "VariableTesterINT_VOID")
    FR_TESTER_MEMBERS(FRInt64PVP, FRUnset::kInt, "void");
FR_NODE_END()

FR_NODE_BEGIN(VariableTesterFLOAT_INT, "VariableTesterFLOAT_INT")
    FR_TESTER_MEMBERS(FRFloatPVP, FRUnset::kFloat, "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(VariableTesterFLOAT_VOID, "VariableTesterFLOAT_VOID")
    FR_TESTER_MEMBERS(FRFloatPVP, FRUnset::kFloat, "void");
FR_NODE_END()
