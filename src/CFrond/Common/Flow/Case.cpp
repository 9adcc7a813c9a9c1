/*
 * Sends each input on through one of several numbered outputs, chosen by a stored case or by
 * another node's state. Storing a case emits nothing; it takes effect at the next input. Route
 * instead asks the state holder anew each time, clamps the answer and hands the payload's address
 * to the virtual CallSignalSignals, which derived types override to emit their own signals.
 */
#include "CFrond/Common/Flow/Case.h"

#include "CFrond/Common/FRDeclare.h"

// ---------------------------------------------------------------------------
// Case

void CaseBase::Oncase(const Qv::s64& value)
{
    // Compared in 64 bits before narrowing. With a member count of 0 no value passes.
    if (value >= 0 && value < m_MemberCount)
        Case = static_cast<int>(value);
}

bool CaseBase::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, SkipHotseat);
}

FR_NODE_BEGIN(CaseBase, "Case")
    FR_PROP(Case, FRIntPVP, 0, 2);
    FR_PROP(SkipHotseat, FRBoolPVP, false, 2);
    FR_SLOT("case", Oncase);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class T), CaseNode, (T), FR_VARIANT_NAME(T, "Case"))
    if constexpr (!std::is_same_v<T, FRVoid>)
        desc.SetMultiSizes(2, 4, 8, 16, 24, 32);
    FR_SLOT("input", Oninput);
    FR_SLOT_FAMILY("case", kOutputs, Oncases);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kOutputs, FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(CaseNode, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(CaseNode, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(CaseNode, (float))
FR_NODE_TEMPLATE_INSTANCE(CaseNode, (FRUcs2))

// ---------------------------------------------------------------------------
// State case

void StateCaseBase::Route(void* value)
{
    if (!m_StateHolder)
        return;
    const int state = m_StateHolder->GetState();
    int chosen = static_cast<int>(m_MemberCount) - 1;
    if (state < chosen)
        chosen = state;
    // Catches negative states and also a member count of 0, where chosen started at -1.
    if (chosen <= 0)
        chosen = 0;
    // Clamping leaves a state unchanged only when it is in range. With four members, state 9
    // becomes 3, which differs, so RangeCheck reports it.
    if (!RangeCheck || chosen == state)
        CallSignalSignals(chosen, value);
    else
        EmitSignal(s_outOfRange);
}

FR_NODE_BEGIN(StateCaseBase, "StateCaseBase")
    FR_PROP_NAMED("StateHolder", m_StateHolder, FRObjectPVPStateHolder, nullptr, 2);
    FR_PROP(RangeCheck, FRBoolPVP, false, 2);
    FR_PROP(onlyWarningInRangeCheck, FRBoolPVP, false, 2);
    FR_SIGNAL(s_outOfRange, "outOfRange", "void");
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class T), StateCase, (T), FR_VARIANT_NAME(T, "StateCase"))
    FR_SLOT("input", Oninput);
    FR_SIGNAL_FAMILY_FROM(s_Signal, "Signal", 0, kOutputs, FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(StateCase, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(StateCase, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(StateCase, (float))
FR_NODE_TEMPLATE_INSTANCE(StateCase, (FRUcs2))
