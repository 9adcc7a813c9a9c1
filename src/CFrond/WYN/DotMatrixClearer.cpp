/*
 * Clears display layers on request or when both arm flags are up. The flags are the only state
 * kept between slots, and the controller is looked up anew for each clear, so a table without one
 * is simply left alone.
 */
#include "CFrond/WYN/DotMatrixClearer.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/DotMatrix.h"

void DotMatrixClearer::Reset()
{
    FRSuper::Reset();
    State1 = false;
    State2 = false;
}

void DotMatrixClearer::Onclear()
{
    DotMatrix* dmd = DotMatrix::Of(m_Engine);
    if (!dmd || dmd->layers.GetCount() == 0)
        return;
    // The list as the clear begins: clearing takes classic layers off it, and
    // their reports may change it further.
    Qv::DynamicArray<DMInterfaceBase*> snapshot;
    snapshot.reserve(dmd->layers.GetCount());
    for (Qv::s32 i = 0; i < dmd->layers.GetCount(); ++i)
        snapshot.add(dmd->layers[i]);
    for (Qv::s32 i = 0; i < snapshot.getCount(); ++i) {
        DMInterfaceBase* layer = snapshot[i];
        // With ignore_unclearable_background_interfaces off, a layer that forbids clearing ends
        // the walk and protects everything below it.
        if (layer->userClearAllowed)
            layer->Clear();
        else if (!ignore_unclearable_background_interfaces)
            return;
        // Applies to passed-over layers as well. If the first layer has stopProcess off and the
        // second has it on, the third is not reached.
        if (layer->stopProcess)
            return;
    }
}

void DotMatrixClearer::Onarm_1_up()
{
    // Set before the other arm is tested, so the order in which the arms go up does not matter.
    State1 = true;
    if (State2)
        Onclear();
}

void DotMatrixClearer::Onarm_2_up()
{
    State2 = true;
    if (State1)
        Onclear();
}

FR_NODE_BEGIN(DotMatrixClearer, "DotMatrixClearer")
    FR_PROP(State1, FRBoolPVP, false, 2);
    FR_PROP(State2, FRBoolPVP, false, 2);
    FR_PROP(ignore_unclearable_background_interfaces, FRBoolPVP, false, 2);
    FR_SLOT("clear", Onclear);
    FR_SLOT("arm_1_up", Onarm_1_up);
    FR_SLOT("arm_1_down", Onarm_1_down);
    FR_SLOT("arm_2_up", Onarm_2_up);
    FR_SLOT("arm_2_down", Onarm_2_down);
FR_NODE_END()
