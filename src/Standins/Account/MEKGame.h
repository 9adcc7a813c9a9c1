#pragma once
// Stand-in of the meta-game's game object, as far as the account links need
// it: it hears the game centre's sign-ins (the online-state facade's
// platform-account event) and the game-server facade's state, and starts the
// default-name and game-centre link processes when the game centre's player
// is signed in while the game server signs in, or the other way round.
// Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cChangeDefaultNickNameToThirdPartyUserNameProcess;
class cQGSGameCenterProfileLinkSigninProcess;
class cQGSFacebookProfileLinkSigninProcess;
class cQGSFacebookProfileLinkSignoutProcess;

class cMEKGame {
public:
    // The facade's state of a signed-in user.
    static constexpr int GameServerSignedIn = 4;
    // The platform-account event's value of a signed-in player.
    static constexpr int ThirdPartyUserSignedIn = 1;

    static cMEKGame& Get();

    // Follows the events; takes a game-centre sign-in that happened before.
    void Init();
    // Stops following them.
    void Destroy();

    // 1: the game centre's player signed in; any other value: signed out.
    void OnThirdPartyUserEvent(int event);
    // The facade's new state.
    void OnGameServerLoginChanged(int state);

    bool IsThirdPartyUserSignedIn() const { return m_ThirdPartyUserSignedIn; }

    // The processes last started.
    PlatformLib::PPtr<cChangeDefaultNickNameToThirdPartyUserNameProcess> m_DefaultNickNameProcess;
    PlatformLib::PPtr<cQGSGameCenterProfileLinkSigninProcess> m_GameCenterLinkProcess;

    // --- the social-network account links: a social login starts the link
    // process, a social logout the unlink process; a game-server sign-in
    // while the player is logged in there starts the link process too.
    // 1: logged in; 0: logged out.
    void OnFacebookLoginChanged(int loggedIn);
    // The processes last started.
    PlatformLib::PPtr<cQGSFacebookProfileLinkSigninProcess> m_FacebookLinkProcess;
    PlatformLib::PPtr<cQGSFacebookProfileLinkSignoutProcess> m_FacebookUnlinkProcess;

private:
    void InitSocialLinks();
    void DestroySocialLinks();
    void OnGameServerStateForSocialLink(int state);
    PlatformLib::EventHandler<void(int)> m_FacebookLoginHandler;
    PlatformLib::EventHandler<void(int)> m_SocialLinkLoginHandler;

    void StartGameCenterProcesses();

    bool m_ThirdPartyUserSignedIn = false;
    PlatformLib::EventHandler<void(int)> m_ThirdPartyUserHandler;
    PlatformLib::EventHandler<void(int)> m_LoginHandler;
};
