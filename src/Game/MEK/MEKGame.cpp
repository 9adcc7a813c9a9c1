/*
 * Ties the product's services to the events of a run: Init registers the menu, game-end and player
 * sign-in handlers, and OnGameDataLoaded adds the game server once its facade is initialised.
 * Sign-in handlers start the account-link processes, and the first game-server sign-in also starts
 * the price lookup. A finished single game arrives by two paths: the event may start a token
 * award, while the direct call records the score and brings up the result screen. Both paths share
 * the process pointers held in the object, and Destroy undoes the registrations.
 */
#include "Game/MEK/MEKGame.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/KORSyncPlayedGamesProcess.h"
#include "Process/MEK/ChangeDefaultNickNameToThirdPartyUserNameProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKStatHandler.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSFacebookProfileLinkProcess.h"
#include "Process/QanGameServer/QGSGameCenterProfileLinkSigninProcess.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "Process/Store/DeleteTableProcesses.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "Process/Store/KORSpecialSaleProcess.h"
#include "Process/TOVInternetCheckProcess.h"
#include "Process/UserProfileHandler.h"
#include "Process/ZoruzozAchievementHandler.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "Process/ZoruzozKingInfoHolder.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/Screens/ZIR2/ResultActivation.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"
#include "base/format.h"
#include "base/log.h"
#include "game_center.h"
#include "net.h"
#include "preview_table_info.h"
#include "table_flow.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"

Qv::Log log_game(Qv::log, Qv::PureString("game"), Qv::LogNotice);

namespace {

// Filled by the first game object constructed and cleared by that same object's destructor; a
// second object changes neither.
cMEKGame* s_MEKGame = nullptr;
// The price lookup after a sign-in runs once a run.
bool skuInfoDownloaded = false;

} // namespace

cMEKGame::cMEKGame()
{
    if (!s_MEKGame)
        s_MEKGame = this;
}

cMEKGame::~cMEKGame()
{
    // The finish callback captures this object's address, so it has to be taken off a process that
    // may end after the object is gone.
    if (m_AwardProcess)
        m_AwardProcess->SetFinishCallback(nullptr);
    if (s_MEKGame == this)
        s_MEKGame = nullptr;
}

cMEKGame& cMEKGame::Get()
{
    // The constructor is what fills the pointer, so Create has to construct a cMEKGame before the
    // dereference below.
    if (!s_MEKGame)
        cTOVGame::Create();
    return *s_MEKGame;
}

cMEKGame* cMEKGame::GetIfCreated()
{
    return s_MEKGame;
}

bool cMEKGame::IsSkuInfoDownloaded()
{
    return skuInfoDownloaded;
}

void cMEKGame::ResetSkuInfoDownloadedForTest()
{
    skuInfoDownloaded = false;
}

void cMEKGame::Init()
{
    // The hooks every product shares: the player's own settings, the
    // notifications (shown only while the main menu's root screen is open)
    // and the internet check.
    cUserProfileHandler::Get();
    cQPPushNotificationManager::Get();
    cTOVGame* base = this;
    m_BasePopupsEnabled.Register(cTOVMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
                                 Qv::Delegate<void(cObjectPtr)>::create<&cTOVGame::OnPopupsEnabled>(base));
    m_BasePopupsDisabled.Register(cTOVMainMenuRootScreenClosed::s_ClassRTI.GetEvent(),
                                  Qv::Delegate<void(cObjectPtr)>::create<&cTOVGame::OnPopupsDisabled>(base));
    cTOVInternetCheckProcess::Get();

    // The meta-game's long-lived services.
    cMEKBoosterHandler::Get();
    cMEKStatHandler::Get();
    cKOROnlineConfig::Get()->Init();
    cKORSyncPlayedGamesProcessImpl::Get();
    m_EggUnlockProgress.Init();
    cKORSpecialSaleProcess::Get();

    m_PopupsEnabled.Register(cTOVMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
                             Qv::Delegate<void(cObjectPtr)>::create<&cMEKGame::OnPopupsEnabled>(this));
    m_PopupsDisabled.Register(cTOVMainMenuRootScreenClosed::s_ClassRTI.GetEvent(),
                              Qv::Delegate<void(cObjectPtr)>::create<&cMEKGame::OnPopupsDisabled>(this));
    m_SingleGameEnd.Register(cZoruzozSingleGameEndEvent::s_ClassRTI.GetEvent(),
                             Qv::Delegate<void(cObjectPtr)>::create<&cMEKGame::OnSingleGameEndEvent>(this));
    // The game server is left out here, because its event is followed only after OnGameDataLoaded
    // has initialised the facade.
    ListenToPlayerAndSocialSignIns();
    m_AchiChecker.Init();
}

void cMEKGame::ListenToSignIns()
{
    // Registers both groups in the start-up's order. The first group also replays a platform
    // player who is already signed in, so game-centre processes can start from within this call.
    ListenToPlayerAndSocialSignIns();
    ListenToGameServerSignIns();
}

void cMEKGame::ListenToPlayerAndSocialSignIns()
{
    m_ThirdPartyUser.Register(net.ePlatformAccountEvent,
                              Qv::Delegate<void(int)>::create<&cMEKGame::OnThirdPartyUserEvent>(this));
    m_FacebookLogin.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                             Qv::Delegate<void(int)>::create<&cMEKGame::OnFacebookLoginChanged>(this));
    // A platform player signed in before the game object listened (the game
    // centre answers at the program's start) counts as signed in.
    m_PlatformPlayer = false;
    if (GameCenter::IsAuthenticated())
        OnThirdPartyUserEvent(ThirdPartyUserSignedIn);
}

void cMEKGame::ListenToGameServerSignIns()
{
    m_GameServerLogin.Register(gQANGameServer.m_StateEvent,
                               Qv::Delegate<void(int)>::create<&cMEKGame::OnGameServerLoginChanged>(this));
}

void cMEKGame::Destroy()
{
    // The delegates hold a plain pointer to this object, so a handler left registered could be
    // called after the object's end.
    m_BasePopupsEnabled.Unregister();
    m_BasePopupsDisabled.Unregister();
    m_PopupsEnabled.Unregister();
    m_PopupsDisabled.Unregister();
    m_SingleGameEnd.Unregister();
    m_GameServerLogin.Unregister();
    m_ThirdPartyUser.Unregister();
    m_FacebookLogin.Unregister();
    m_AchiChecker.Destroy();
}

void cMEKGame::OnGameDataLoaded()
{
    // The facade follows the connection and signs in on its own when the
    // internet is there; a connection it did not start is started here with
    // the sign-in's own values (the address of the remote data, the title
    // id, the metric version, TLS). A connection under way is left alone,
    // and without the internet (an offline run) none is tried.
    gQANGameServer.Init();
    if (gQANGameServer.m_State <= 1 && cTOVConnectToQGSProcess::GetExisting().getCount() == 0 && net.IsInternet()) {
        cTOVConnectToQGSProcess::sConfig config;
        config.NoWaitMsgBox = true;
        config.NoErrorMsgBox = true;
        config.Silent = true;
        config.ErrorBreaksSilence = false;
        config.ConnectionLevel = 0;
        gQANGameServer.Connect(config);
    }
    cZoruzozAchievementService::Start();
    cFacebookHandler::Get();
    FriendsLBInfoHolder::Get();
    ZoruzozKingInfoHolder::Get();

    // The facade has been through Init by now, and a connection may already be under way; the
    // handler hears the state changes raised from here on.
    ListenToGameServerSignIns();
    // A copy of table 2 downloaded before it came with the application goes.
    new cDeleteCinderTableProcess(2);
}

void cMEKGame::OnGameServerLoginChanged(int)
{
    const bool signedIn = gQANGameServer.IsSignedIn();
    if (signedIn) {
        m_FacebookLinkProcess = new cQGSFacebookProfileLinkSigninProcess();
        // The game-centre processes need both the game server and the platform player. Whichever
        // signs in second starts them: here when the server is last, in OnThirdPartyUserEvent when
        // the player is.
        if (m_PlatformPlayer)
            StartGameCenterProcesses();
    }
    if (!skuInfoDownloaded && signedIn) {
        // Set before the lookup starts, so the run's one attempt is used up even if
        // StartPriceLookup returns early. Signing in, out and in again makes one lookup, but a new
        // link process each time.
        skuInfoDownloaded = true;
        StartPriceLookup();
    }
}

// Collects the ids to be priced into one process: first the boosters, then the tables' offers. The
// booster list decides whether there is a lookup at all.
void cMEKGame::StartPriceLookup()
{
    Qv::DynamicArray<Qv::String> boosterIds;
    cMEKBoosterHandler::Get()->GetInAppPurchaseSKUs(boosterIds);
    // With no booster ids the tables are not looked up either, and the cached product information
    // stays as it was, because it is cleared only after this test.
    if (boosterIds.getCount() == 0)
        return;
    cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
    m_PriceLookup = cQPGetPriceOfSKUProcess::Create(Qv::PureString(""));
    for (Qv::s32 i = 0; i < boosterIds.getCount(); ++i)
        m_PriceLookup->AddSKU(boosterIds[i]);
    if (!m_PriceLookup)
        return;
    for (Qv::s32 i = 0; i < gTableInfoHolder.tableCount; ++i) {
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(i);
        // A missing table entry, a missing offer and an offer with an empty id each just leave
        // that table out of the lookup.
        const sOfferID* offer = entry ? entry->GetOfferID(1) : nullptr;
        if (offer && offer->ID.length() > 0)
            m_PriceLookup->AddSKU(offer->ID);
    }
}

void cMEKGame::OnThirdPartyUserEvent(int event)
{
    // Signing out only clears the flag; processes started earlier are not stopped here. The flag
    // then keeps a later game-server sign-in from starting new ones.
    if (event != ThirdPartyUserSignedIn) {
        m_PlatformPlayer = false;
        return;
    }
    m_PlatformPlayer = true;
    if (gQANGameServer.IsSignedIn())
        StartGameCenterProcesses();
}

// Callers check both sign-ins first; this method starts its two processes without any test of its
// own.
void cMEKGame::StartGameCenterProcesses()
{
    m_DefaultNickNameProcess = new cChangeDefaultNickNameToThirdPartyUserNameProcess();
    m_GameCenterLinkProcess = new cQGSGameCenterProfileLinkSigninProcess();
}

void cMEKGame::OnFacebookLoginChanged(int state)
{
    // A state other than 1 or 0 starts neither process. The link process is also started by a
    // game-server sign-in, and both places store it in the same pointer, which therefore names the
    // latest one.
    if (state == 1)
        m_FacebookLinkProcess = new cQGSFacebookProfileLinkSigninProcess();
    else if (state == 0)
        m_FacebookUnlinkProcess = new cQGSFacebookProfileLinkSignoutProcess();
}

void cMEKGame::OnPopupsEnabled(cObjectPtr event)
{
    m_AchiChecker.FlushUnlockedAchis();
    cTOVGame::OnPopupsEnabled(event);
}

void cMEKGame::OnPopupsDisabled(cObjectPtr event)
{
    cTOVGame::OnPopupsDisabled(event);
}

// Decides whether a finished game earns a buy-in token. The tests run in order and the first that
// fails ends the matter: the configuration, the table and legal state, the online user, and last
// the score against the profile's best.
void cMEKGame::OnSingleGameEndEvent(cObjectPtr event)
{
    const auto* end = event.Cast<cZoruzozSingleGameEndEvent>();
    if (!end)
        return;
    cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
    if (!config || !config->AwardTokenForHighScore())
        return;
    if (end->GetContextID() == -1 || end->m_LegalState != 0 || !net.IsUserOnline())
        return;
    // The profile still holds the previous best: the end-of-game process
    // records the new score later.
    const Qv::u64 best = Qv::u64(userProfile.tableNode(end->GetContextID()).bestScore);
    // Equalling the best is not enough: with a best of 5000, a score of 5000 awards nothing and
    // 5001 starts an award.
    if (best >= Qv::u64(end->m_Score))
        return;
    // An award that has ended is let go at once: the result screen holds
    // back while any award process exists.
    if (m_AwardProcess)
        m_AwardProcess->SetFinishCallback(nullptr);
    // A previous award has lost its callback by now, so its end can no longer touch the pointer
    // that is about to be replaced.
    cMEKAwardBuyInTokenProcess* award = new cMEKAwardBuyInTokenProcess();
    m_AwardProcess = award;
    award->SetFinishCallback([this, award] {
        // Only the process still held may clear the pointer; the captured address tells it apart
        // from a newer award.
        if (m_AwardProcess.Get() == award)
            m_AwardProcess = nullptr;
    });
}

void cMEKGame::OnSingleGameEnd(TableInfo* info, Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed,
                               int legalState)
{
    cTOVGame::OnSingleGameEnd(info, score, bestOneMinute, scoreSpeed, legalState);
    // The scores are kept and sent whether or not a screen shows them.
    // The flow object of the ended game keeps whether it started offline.
    const GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    // Both sources may be missing: without table information the context id is -1, and without a
    // flow object the game counts as not started offline.
    m_FinishProcess = cZoruzozFinishSingleGameProcess::Create(info ? info->contextId : -1, score, legalState,
                                                              flow && flow->m_startFlag);
    cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
    // Without a configuration the name falls back to the plain result screen. The same name serves
    // to find the layer, the screen inside it and the activation request.
    const char* name = config && config->IsEggUnlockEnabled() ? "ResultScreenEggs" : "ResultScreen";
    GUI::cGUIScreenCollection* screens = ResultActivation::FindLayer(Qv::PureString(name));
    GUI::cGUIScreen* screen = screens ? screens->GetScreenByName(Qv::PureString(name)) : nullptr;
    // A missing screen costs only the display, since the finish process has already been started
    // above.
    if (!screen) {
        log_game.log_(Qv::LogWarning, "the game ended without the result screen %n", Qv::PureString(name));
        return;
    }
    // A handler without the result interface is passed over, but the activation is still
    // requested. The finish process and the table are handed over before that request, so the
    // handler has them first.
    if (cSingleResultScreenInterface* result = cSingleResultScreen::InterfaceOf(screen->GetHandler()))
        result->OnGameEnd(m_FinishProcess.Get(), info);
    ResultActivation::Request(name, cSingleResultScreen::NewResult);
}

void cMEKGame::OnGameFlowDestroyed() {}

void cMEKGame::OnPlatformlibStopped()
{
    gQANGameServer.Destroy();
}
