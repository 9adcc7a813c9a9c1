/*
 * Starts account processes when sign-ins meet. The game-centre pair needs both the game centre's
 * player and the game server signed in, so each event handler checks the other side and the later
 * of the two starts them. The social links run on their own handlers. Init must come first, as
 * nothing is heard before it.
 */
#include "Standins/Account/MEKGame.h"

#include "Process/MEK/ChangeDefaultNickNameToThirdPartyUserNameProcess.h"
#include "Process/MEK/MEKStatHandler.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSFacebookProfileLinkProcess.h"
#include "Process/QanGameServer/QGSGameCenterProfileLinkSigninProcess.h"
#include "Process/ZoruzozKingInfoHolder.h"
#include "Standins/FacebookHandler.h"
#include "game_center.h"
#include "net.h"

cMEKGame& cMEKGame::Get()
{
    static cMEKGame* game = new cMEKGame();
    return *game;
}

void cMEKGame::Init()
{
    // Registered before the check below, which passes through the same handler as a live event.
    m_ThirdPartyUserHandler.Register(net.ePlatformAccountEvent,
                                     Qv::Delegate<void(int)>::create<&cMEKGame::OnThirdPartyUserEvent>(this));
    m_LoginHandler.Register(gQANGameServer.m_StateEvent,
                            Qv::Delegate<void(int)>::create<&cMEKGame::OnGameServerLoginChanged>(this));
    // The game centre answers its sign-in at the program's start, before
    // the game object listens.
    m_ThirdPartyUserSignedIn = false;
    if (GameCenter::IsAuthenticated())
        OnThirdPartyUserEvent(ThirdPartyUserSignedIn);
    InitSocialLinks();
    // The player's extra data follow the player from the first online moment.
    cMEKStatHandler::Get();
    ZoruzozKingInfoHolder::Get();
}

void cMEKGame::Destroy()
{
    // Only the listening ends here; processes already started stay held by their members.
    m_ThirdPartyUserHandler.Unregister();
    m_LoginHandler.Unregister();
    m_ThirdPartyUserSignedIn = false;
    DestroySocialLinks();
}

void cMEKGame::OnThirdPartyUserEvent(int event)
{
    // Any value other than 1 clears the flag, so a later game-server sign-in starts nothing until
    // the player signs in again.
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
    // Runs again at each sign-in that completes the pair; the new processes replace the ones held
    // from the last time.
    m_DefaultNickNameProcess = new cChangeDefaultNickNameToThirdPartyUserNameProcess();
    m_GameCenterLinkProcess = new cQGSGameCenterProfileLinkSigninProcess();
}

// --- the social-network account links

void cMEKGame::InitSocialLinks()
{
    m_FacebookLoginHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                                    Qv::Delegate<void(int)>::create<&cMEKGame::OnFacebookLoginChanged>(this));
    // A second handler on the same state event as m_LoginHandler, so the social link does not
    // depend on the game centre's flag.
    m_SocialLinkLoginHandler.Register(
        gQANGameServer.m_StateEvent, Qv::Delegate<void(int)>::create<&cMEKGame::OnGameServerStateForSocialLink>(this));
}

void cMEKGame::DestroySocialLinks()
{
    m_FacebookLoginHandler.Unregister();
    m_SocialLinkLoginHandler.Unregister();
}

void cMEKGame::OnFacebookLoginChanged(int loggedIn)
{
    // Values other than 1 and 0 start neither process. The game server's state is not checked
    // here.
    if (loggedIn == 1)
        m_FacebookLinkProcess = new cQGSFacebookProfileLinkSigninProcess();
    else if (loggedIn == 0)
        m_FacebookUnlinkProcess = new cQGSFacebookProfileLinkSignoutProcess();
}

// Covers a social login made before the game-server sign-in, for which no new login event would
// come.
void cMEKGame::OnGameServerStateForSocialLink(int state)
{
    // Without a social login the link would end at once: none is started.
    if (state == GameServerSignedIn && cFacebookHandler::Get()->IsLoggedIn())
        m_FacebookLinkProcess = new cQGSFacebookProfileLinkSigninProcess();
}
