#pragma once
// The product's game object, the only one the applet makes: at start-up it
// starts the meta-game's long-lived services and connects to the game
// server, it follows the sign-ins of the game server, the platform game
// service and the social network (the account links and, once a run, the
// price lookup of the boosters and tables), and at every single game's end
// it starts the end-of-game work, shows the result screen and may award a
// buy-in token for a new best score. It owns the achievement checker and
// the table-unlock progress. Main thread only.
#include "Game/MEK/MEKAchiChecker.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/MEK/KOREggUnlockProgressHandler.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Game/TOVGame.h"

class cChangeDefaultNickNameToThirdPartyUserNameProcess;
class cQGSGameCenterProfileLinkSigninProcess;
class cQGSFacebookProfileLinkSigninProcess;
class cQGSFacebookProfileLinkSignoutProcess;
class cQPGetPriceOfSKUProcess;
class cZoruzozFinishSingleGameProcess;
class cMEKAwardBuyInTokenProcess;

class cMEKGame : public cTOVGame {
public:
    // The platform-player event's value of a signed-in player.
    static constexpr int ThirdPartyUserSignedIn = 1;
    // The result screen's activation priority.
    static constexpr unsigned int ResultScreenPriority = 128;

    cMEKGame();
    ~cMEKGame() override;

    // The game object the applet made (made now when there is none yet).
    static cMEKGame& Get();
    static cMEKGame* GetIfCreated();

    void Init() override;
    void Destroy() override;
    void OnGameDataLoaded() override;
    void OnSingleGameEnd(TableInfo* info, Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed,
                         int legalState) override;
    void OnGameFlowDestroyed() override;
    // Shuts the game-server facade down.
    void OnPlatformlibStopped() override;

    // 1: the platform game service's player signed in; any other: signed out.
    void OnThirdPartyUserEvent(int event);
    // The social network's sign-in state: 1 signed in, 0 not.
    void OnFacebookLoginChanged(int state);
    // The facade's sign-in state changed (the facade itself is asked).
    void OnGameServerLoginChanged(int state);
    void OnSingleGameEndEvent(cObjectPtr event);
    // The main menu's root screen: the pending achievements are shown first.
    void OnPopupsEnabled(cObjectPtr event);
    void OnPopupsDisabled(cObjectPtr event);

    // Follows the sign-ins of the platform game service, the social network
    // and the game server as the start-up leaves the game object (Init and
    // OnGameDataLoaded), without starting any service.
    void ListenToSignIns();

    bool IsThirdPartyUserSignedIn() const { return m_PlatformPlayer; }
    cMEKAchiChecker& GetAchiChecker() { return m_AchiChecker; }
    cKOREggUnlockProgressHandlerImpl& GetEggUnlockProgress() { return m_EggUnlockProgress; }

    // The processes last started here (for whoever follows them).
    PlatformLib::PPtr<cChangeDefaultNickNameToThirdPartyUserNameProcess> m_DefaultNickNameProcess;
    PlatformLib::PPtr<cQGSGameCenterProfileLinkSigninProcess> m_GameCenterLinkProcess;
    PlatformLib::PPtr<cQGSFacebookProfileLinkSigninProcess> m_FacebookLinkProcess;
    PlatformLib::PPtr<cQGSFacebookProfileLinkSignoutProcess> m_FacebookUnlinkProcess;
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> m_PriceLookup;
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> m_FinishProcess;
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> m_AwardProcess;

    // The price lookup after the first sign-in of the run has been made.
    static bool IsSkuInfoDownloaded();
    // Tests start a new run's lookup.
    static void ResetSkuInfoDownloadedForTest();

private:
    void StartGameCenterProcesses();
    void ListenToPlayerAndSocialSignIns();
    void ListenToGameServerSignIns();
    void StartPriceLookup();

    cMEKAchiChecker m_AchiChecker;
    cKOREggUnlockProgressHandlerImpl m_EggUnlockProgress;

    // The base class's handlers and the product's, in the order they were
    // registered.
    PlatformLib::EventHandler<void(cObjectPtr)> m_BasePopupsEnabled;
    PlatformLib::EventHandler<void(cObjectPtr)> m_BasePopupsDisabled;
    PlatformLib::EventHandler<void(cObjectPtr)> m_PopupsEnabled;
    PlatformLib::EventHandler<void(cObjectPtr)> m_PopupsDisabled;
    PlatformLib::EventHandler<void(cObjectPtr)> m_SingleGameEnd;
    PlatformLib::EventHandler<void(int)> m_ThirdPartyUser;
    PlatformLib::EventHandler<void(int)> m_FacebookLogin;
    PlatformLib::EventHandler<void(int)> m_GameServerLogin;
};
