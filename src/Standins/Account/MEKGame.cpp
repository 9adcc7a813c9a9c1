#include "Standins/Account/MEKGame.h"

#include "Process/MEK/ChangeDefaultNickNameToThirdPartyUserNameProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSGameCenterProfileLinkSigninProcess.h"
#include "game_center.h"
#include "net.h"

cMEKGame& cMEKGame::Get()
{
    static cMEKGame* game = new cMEKGame();
    return *game;
}

void cMEKGame::Init()
{
    m_ThirdPartyUserHandler.Register(net.ePlatformAccountEvent,
                                     Qv::Delegate<void(int)>::create<&cMEKGame::OnThirdPartyUserEvent>(this));
    m_LoginHandler.Register(gQANGameServer.m_StateEvent,
                            Qv::Delegate<void(int)>::create<&cMEKGame::OnGameServerLoginChanged>(this));
    // The game centre answers its sign-in at the program's start, before
    // the game object listens.
    m_ThirdPartyUserSignedIn = false;
    if (GameCenter::IsAuthenticated())
        OnThirdPartyUserEvent(ThirdPartyUserSignedIn);
}

void cMEKGame::Destroy()
{
    m_ThirdPartyUserHandler.Unregister();
    m_LoginHandler.Unregister();
    m_ThirdPartyUserSignedIn = false;
}

void cMEKGame::OnThirdPartyUserEvent(int event)
{
    m_ThirdPartyUserSignedIn = event == ThirdPartyUserSignedIn;
    if (m_ThirdPartyUserSignedIn && gQANGameServer.IsSignedIn())
        StartGameCenterProcesses();
}

void cMEKGame::OnGameServerLoginChanged(int state)
{
    if (state == GameServerSignedIn && m_ThirdPartyUserSignedIn)
        StartGameCenterProcesses();
}

void cMEKGame::StartGameCenterProcesses()
{
    m_DefaultNickNameProcess = new cChangeDefaultNickNameToThirdPartyUserNameProcess();
    m_GameCenterLinkProcess = new cQGSGameCenterProfileLinkSigninProcess();
}
