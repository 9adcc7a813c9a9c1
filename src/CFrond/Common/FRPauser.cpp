#include "CFrond/Common/FRPauser.h"

#include "CFrond/Common/FRDeclare.h"

void Pauser::Initialize()
{
    if (Game && Pause)
        Game->RegisterPause(Pause);
}

FR_NODE_BEGIN(Pauser, "Pauser")
    FR_PROP(Game, FRResourceOwnerPVP, nullptr, 2);
    FR_PROP(Pause, FRResourceOwnerPVP, nullptr, 2);
FR_NODE_END()

void PauserX::Initialize()
{
    if (!Game)
        return;
    // The member count is re-read each round; it never exceeds the targets
    // (counts from type names are clamped to the family size).
    for (int i = 0; i < GetMemberCount() && i < kMaxTargets; ++i)
        if (pause_[i])
            Game->RegisterPause(pause_[i]);
}

FR_NODE_BEGIN(PauserX, "PauserX")
    FR_PROP(Game, FRResourceOwnerPVP, nullptr, 2);
    FR_PROP_FAMILY("Pause", pause_, FRResourceOwnerPVP, nullptr, 2);
FR_NODE_END()
