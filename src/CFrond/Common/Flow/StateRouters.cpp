/*
 * Routes an input to one of several numbered outputs by comparing a state holder's state with
 * per-member limits. Oninput passes the payload's address to the base's HandleInput, which picks a
 * member and calls back through a virtual send operation; the stamp then emits with the payload
 * type restored. The switch looks for a limit that the state reaches, the diverter for one it
 * equals.
 */
#include "CFrond/Common/Flow/StateRouters.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"

// ---------------------------------------------------------------------------
// State switch

void StateSwitchBase::HandleInput(void* value)
{
    if (!m_StateHolder)
        return;
    const float state = m_StateHolder->GetStateF();
    const int count = m_MemberCount < kMaxMembers ? m_MemberCount : kMaxMembers;
    // Going down from the last member makes the highest match win, whatever the order of the
    // limits. With limits 0, 10, 20 and state 15, index 2 fails and index 1 fires "Signal2".
    for (int i = count - 1; i >= 0; --i) {
        const float limit = limit_[i];
        // Without this skip an unset member would catch every finite state, and "Else" would not
        // be reached.
        if (limit == kFRLowestFloat)
            continue;
        if (state >= limit) {
            CallSignal(i, value);
            return;
        }
    }
    CallElse(value);
}

FR_NODE_BEGIN(StateSwitchBase, "StateSwitchBase")
    FR_PROP_NAMED("StateHolder", m_StateHolder, FRObjectPVPStateHolder, nullptr, 0);
    FR_PROP_FAMILY("limit_", limit_, FRFloatPVP, kFRLowestFloat, 0);
FR_NODE_END()

template<class T>
void StateSwitch<T>::CallSignal(int index, void* value)
{
    // The member signals sit at consecutive indices from s_Signal, so this bound keeps the sum
    // inside the family. The value must point to a T, as Oninput ensures.
    if (index >= 0 && index < kMaxMembers)
        FREmitVariant<T>(*this, s_Signal + index, value);
}

template<class T>
void StateSwitch<T>::CallElse(void* value)
{
    FREmitVariant<T>(*this, s_Else, value);
}

FR_NODE_TEMPLATE_BEGIN((class T), StateSwitch, (T), FR_VARIANT_NAME(T, "StateSwitch"))
    FR_SLOT("input", Oninput);
    FR_SIGNAL(s_Else, "Else", FRTypeText<T>::Get());
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kMaxMembers, FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(StateSwitch, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(StateSwitch, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(StateSwitch, (float))
FR_NODE_TEMPLATE_INSTANCE(StateSwitch, (FRUcs2))

FR_NODE_BEGIN(StateSwitchInt, "StateSwitchInt")
FR_NODE_END()

// ---------------------------------------------------------------------------
// State diverter

void StateDiverterBase::HandleInput(void* value)
{
    if (!m_StateHolder)
        return;
    const float state = m_StateHolder->GetStateF();
    // Older tables took every limit not above -0.000001 for unset.
    const float unset = m_Engine && m_Engine->GetLogicVersion() <= 7 ? -0.000001f : kFRLowestFloat;
    const int count = m_MemberCount < kMaxMembers ? m_MemberCount : kMaxMembers;
    for (int i = count - 1; i >= 0; --i) {
        const float limit = limit_[i];
        // The negated comparison also skips a NaN limit. A limit of -1 is skipped up to version 7,
        // so state -1 goes to "Else" there but can match in version 8; a limit of 0 counts in
        // both.
        if (!(limit > unset))
            continue;
        // When limits repeat, the later member wins: limits 1, 2, 2 with state 2 fire "Signal3".
        if (state == limit) {
            CallSignalSignals(i, value);
            return;
        }
    }
    CallElseSignal(value);
}

FR_NODE_BEGIN(StateDiverterBase, "StateDiverterBase")
    FR_PROP_NAMED("StateHolder", m_StateHolder, FRObjectPVPStateHolder, nullptr, 0);
    FR_PROP_FAMILY("limit_", limit_, FRFloatPVP, kFRLowestFloat, 0);
FR_NODE_END()

template<class T>
void StateDiverter<T>::CallSignalSignals(int index, void* value)
{
    if (index >= 0 && index < kMaxMembers)
        FREmitVariant<T>(*this, s_Signal + index, value);
}

template<class T>
void StateDiverter<T>::CallElseSignal(void* value)
{
    FREmitVariant<T>(*this, s_Else, value);
}

FR_NODE_TEMPLATE_BEGIN((class T), StateDiverter, (T), FR_VARIANT_NAME(T, "StateDiverter"))
    FR_SLOT("input", Oninput);
    FR_SIGNAL(s_Else, "Else", FRTypeText<T>::Get());
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kMaxMembers, FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(StateDiverter, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(StateDiverter, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(StateDiverter, (float))
FR_NODE_TEMPLATE_INSTANCE(StateDiverter, (FRUcs2))

FR_NODE_BEGIN(StateDiverterInt, "StateDiverterInt")
FR_NODE_END()
