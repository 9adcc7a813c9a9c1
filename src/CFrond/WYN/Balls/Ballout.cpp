/*
 * Declares the ball-out types to the engine and lets an owned ball-out take its permission to fire
 * and its priority from its owner.
 */
#include "CFrond/WYN/Balls/Ballout.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRResource.h"

FR_NODE_BEGIN(BalloutBase, "BalloutBase")
FR_NODE_END()

FR_NODE_BEGIN(Ballout, "Ballout")
    FR_PROP(Priority, FRInt64PVP, Qv::s64(0), 2);
    FR_SIGNAL(s_ballout, "ballout", "void");
FR_NODE_END()

void OwnedBallout::TriggerBallout()
{
    if (owner && owner->IsActivated())
        EmitSignal(s_Ballout);
}

int OwnedBallout::GetBPriority()
{
    // The -1 puts an ownerless ball-out behind those with priority 0 or more.
    return owner ? static_cast<int>(static_cast<Qv::s32>(owner->priority)) : -1;
}

FR_NODE_BEGIN(OwnedBallout, "OwnedBallout")
    FR_PROP(owner, FRResourceOwnerPVP, nullptr, 2);
    FR_SIGNAL(s_Ballout, "Ballout", "void");
FR_NODE_END()

FR_NODE_BEGIN(HotSeatHandler, "HotSeatHandler")
    FR_SIGNAL(s_loaded, "loaded", "void");
FR_NODE_END()
