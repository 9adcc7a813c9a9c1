/*
 * Takes a snapshot of the game's state in the constructor, so listeners see the values of the
 * moment of the answer.
 */
#include "TOV_GUI/Screens/MEK/BuyInScreenResponse.h"

#include "Events/Vocabulary/TableEvents.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "applet.h"

cBuyInScreenResponse::cBuyInScreenResponse(int response, int second) : m_Response(response)
{
    m_TableID = TableEvents::PLTIDOf(gActiveTableID);
    // ReadScores fills two values; only the second is kept in the event.
    long long best = 0;
    TableEvents::ReadScores(best, m_Score);
    m_RewardedAdAvailable = cAdSystemManager::Get().IsRewardedAdAvailable(-1, false) ? 1 : 0;
    m_Second = second;
    m_LanguageCode = gApplet.GetLanguageCode();
    m_MessageKeyPostfix = cQGSOnlineConfigBase::Current().GetBuyInMesssageKeyPostfix();
}
