/*
 * Copies the limits of a switch into an array by position, on request or at reset, and leaves the
 * conversion of each value to the array's virtual setter.
 */
#include "CFrond/Common/Flow/ArraySetup.h"

#include "CFrond/Common/FRDeclare.h"

void SetupArrayFromSwitchForLooter::SlotHandlercopy()
{
    if (!m_Switch || !m_Array)
        return;
    int count = m_Switch->GetMemberCount();
    if (count > ArrayBase::kItems)
        count = ArrayBase::kItems;
    // The array's member count plays no part: 16 limits also fill items 8 to 15 of an 8-item
    // array.
    for (int i = 0; i < count; ++i)
        m_Array->SetItemAsFloat(static_cast<unsigned>(i), m_Switch->GetLimit(static_cast<unsigned>(i)));
}

void SetupArrayFromSwitchForLooter::Reset()
{
    if (autoCopy)
        SlotHandlercopy();
}

FR_NODE_BEGIN(SetupArrayFromSwitchForLooter, "SetupArrayFromSwitchForLooter")
    FR_PROP(autoCopy, FRBoolPVP, true, 2);
    FR_PROP_NAMED("switch", m_Switch, FRObjectPVPSwitchBase, nullptr, 2);
    FR_PROP_NAMED("array", m_Array, FRObjectPVPArrayBase, nullptr, 2);
    FR_SLOT("copy", SlotHandlercopy);
FR_NODE_END()
