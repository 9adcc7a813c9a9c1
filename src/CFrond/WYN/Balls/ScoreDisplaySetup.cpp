/*
 * Registers the message templates of a score display and lets the "setActive" slot pass their
 * owner to the ball manager.
 */
#include "CFrond/WYN/Balls/ScoreDisplaySetup.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/DotMatrixLayer.h"

void ScoreDisplaySetup::OnsetActive()
{
    // Looked up at each call, so no pointer to the manager is held. The cast relies on the type
    // name matching the class.
    auto* manager = static_cast<BallManager*>(m_Engine->GetTypeManager().GetSingleton(Qv::PureString("BallManager")));
    if (manager)
        manager->SetScoreDisplaySetup(this);
}

FR_NODE_BEGIN(ScoreDisplaySetup, "ScoreDisplaySetup")
    FR_PROP(pointsMsg, FRObjectPVPMessage, nullptr, 2);
    FR_PROP(playersMsg, FRObjectPVPMessage, nullptr, 2);
    FR_PROP(ScoreSpeedMessage, FRObjectPVPMessage, nullptr, 2);
    FR_PROP(BestOneMinute, FRObjectPVPMessage, nullptr, 2);
    FR_PROP(ballsLeftMsg, FRObjectPVPMessage, nullptr, 2);
    FR_SLOT("setActive", OnsetActive);
    FR_SIGNAL(s_setupActivating, "setupActivating", "void");
    FR_SIGNAL(s_setupActivated, "setupActivated", "void");
FR_NODE_END()
