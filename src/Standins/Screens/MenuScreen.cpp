#include "Standins/Screens/MenuScreen.h"

#include "Standins/Screens/StartGameProcess.h"
#include "TOV_GUI/TutorialProcess.h"
#include "online_seam.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cMenuScreen)
void cMenuScreen::InitClass(cClassRTIBase* rti, cMenuScreen* p) { rti->AddParent<cDelayedActivationScreen>(p); }

void cMenuScreen::StartGame(int gameType)
{
    m_GameType = gameType;
    // The process manager owns it.
    new cTutorialProcess(this);
}

void cMenuScreen::StartGame()
{
    // The game-server facade's state above 1 is connected.
    const bool offline = GetOnlineServices().GetGameServerState() <= 1;
    cMEKStartGameBaseProcess::Create(gActiveTableID, m_GameType, offline, false);
}
