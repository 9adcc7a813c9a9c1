/*
 * Sends an input through the output that the stored Value selects. HandleInput in the base reads
 * limits through the virtual GetLimit and sends through the virtual CallSignal, so the stamps
 * supply both the limits and the typed outputs.
 */
#include "CFrond/Common/Flow/Switch.h"

#include "CFrond/Common/FRDeclare.h"

void SwitchBase::HandleInput(void* value)
{
    const int count = m_MemberCount < kMaxMembers ? m_MemberCount : kMaxMembers;
    for (int i = count - 1; i >= 0; --i) {
        const float limit = GetLimit(static_cast<unsigned int>(i));
        // The lowest float lies below this bound, so a plain SwitchBase, whose GetLimit returns
        // it, finds no member.
        if (!(limit >= kFRUnsetLimitBound))
            continue;
        // With limits 0, 5, 10 and Value 7, index 2 fails and index 1 fires "Signal2".
        if (Value >= limit) {
            CallSignal(i, value);
            return;
        }
    }
}

FR_NODE_BEGIN(SwitchBase, "SwitchBase")
    FR_PROP(Value, FRFloatPVP, 0.0f, 2);
    FR_SLOT("setValue", OnsetValue);
    FR_SLOT("intSetValue", OnintSetValue);
FR_NODE_END()

template<class T>
void Switch<T>::CallSignal(int index, void* value)
{
    if (index >= 0 && index < kMaxMembers)
        FREmitVariant<T>(*this, s_Signal + index, value);
}

FR_NODE_TEMPLATE_BEGIN((class T), Switch, (T), FR_VARIANT_NAME(T, "Switch"))
    FR_PROP_FAMILY("limit_", limit_, FRFloatPVP, kFRLowestFloat, 0);
    FR_SLOT("input", Oninput);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kMaxMembers, FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(Switch, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(Switch, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(Switch, (float))
FR_NODE_TEMPLATE_INSTANCE(Switch, (FRUcs2))

FR_NODE_BEGIN(SwitchInt, "SwitchInt")
FR_NODE_END()
FR_NODE_BEGIN(SwitchFloat, "SwitchFloat")
FR_NODE_END()
FR_NODE_BEGIN(SwitchString, "SwitchString")
FR_NODE_END()
