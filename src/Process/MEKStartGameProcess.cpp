/*
 * Starts or restarts a table as a process polled through OnWork. CreateProcess picks the single,
 * offline or hot-seat variant, and the shared base checks the catalogue entry in OnStart, builds
 * or restarts the table in ChangeToGame and closes its boxes in OnStop. The variants differ in
 * what they wait for before and after ChangeToGame: network, booster sync, an ad or the loading
 * screen. Failures are recorded with SetError, and OnStop turns some of the codes into a message
 * box. A new table can be deleted by the game flow, so later steps reach it through GetTable.
 */
#include "Process/MEKStartGameProcess.h"

#include <cstdio>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "Game/HotSeatMetaGame.h"
#include "Process/MEK/KOREggUnlockProgressMetaGame.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Events/Vocabulary/AdEvents.h"
#include "cross_promotion_gates.h"
#include "TOV_GUI/Events/MetricStatistics.h"
#include "Game/TOVGame.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"
#include "base/bigtime.h"
#include "base/format.h"
#include "game_config.h"
#include "game_flow.h"
#include "net.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "table_info_holder.h"
#include "user_profile.h"

Qv::Log log_startgame(Qv::log, Qv::PureString("startgame"), Qv::LogNotice);

namespace {

// Gives null when the layer is missing or is not a screen collection; callers have to test for
// that.
GUI::cGUIScreenCollection* ScreenLayer()
{
    const Qv::SharedPointer<GUI::cGUILayer> layer =
        GUI::gGUI.GetGUILayerByName(Qv::PureString(cMEKStartGameBaseProcess::ScreenLayerName));
    return dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
}

// Uptime does not jump when the device's clock is changed, so the ad timer can be compared with
// it.
float UptimeSeconds()
{
    Qv::BigTime now;
    now.setToUptime();
    return now.toFloatSeconds();
}

float AdTimeout() { return float(cKOROnlineConfig::Get()->GetAdTimeout()); }

// The message box of an error code; none for -1 and codes of no box.
const char* ErrorBoxKey(int code)
{
    switch (code) {
    case cMEKStartGameBaseProcess::ErrorPatchRequired:
        return "PATCH_REQUIRED";
    case cMEKStartGameBaseProcess::ErrorBoosterSync:
        return "QGS_SIGNIN_ERROR";
    case cMEKStartGameBaseProcess::ErrorNoInternet:
        return "GO_ONLINE";
    case cMEKStartGameBaseProcess::ErrorNoInternetNotOwned:
        return "NO_INTERNET_CONNECTION_NO_VIP";
    default:
        return nullptr;
    }
}

void LogBadValue(const char* what, int value)
{
    log_startgame.log_(Qv::LogError, "start game: %n %n cannot occur; nothing starts", Qv::PureString(what),
                       Qv::fs32(value));
}

} // namespace

// --- installation

void MEKStartGame::Install() { cMEKStartGameBaseProcess::SetFactory(&CreateProcess); }

void MEKStartGame::Uninstall() { cMEKStartGameBaseProcess::SetFactory(nullptr); }

// Hot-seat types 2 to 4 are matched first, so the offline flag has no effect on them. Type 0 is
// split by that flag. Any other value, such as 1 or 5, is logged and gives null, which the caller
// must expect.
cMEKStartGameBaseProcess* MEKStartGame::CreateProcess(int tableId, int gameType, bool offline, bool restart)
{
    if (gameType >= 2 && gameType <= 4)
        return new cMEKStartHotSeatGameProcess(tableId, gameType, restart);
    if (gameType == 0 && offline)
        return new cMEKStartOfflineGameProcess(tableId, restart);
    if (gameType == 0)
        return new cMEKStartSingleGameProcess(tableId, restart);
    LogBadValue("game type", gameType);
    return nullptr;
}

// --- the base

cMEKStartGameBaseProcess::cMEKStartGameBaseProcess(int tableId, eGameType gameType, bool restart)
    : PlatformLib::Process(Qv::PureString(ProcessName), true), m_TableId(tableId), m_GameType(gameType),
      m_Restart(restart)
{
}

// The handler's delegate points at this object, so it must not stay registered once the object is
// gone.
cMEKStartGameBaseProcess::~cMEKStartGameBaseProcess() { m_AdFinishedHandler.Unregister(); }

// Empty by default; ChangeToGame calls it for a new table and for a restart, before the game gets
// going.
void cMEKStartGameBaseProcess::SetupBoosters() {}

bool cMEKStartGameBaseProcess::IsOfflineGame() const { return false; }

// Checks the catalogue before anything is created, so an unknown table or one that needs a newer
// app fails with no table to clean up. m_Owned and m_ShowAd are settled here for the steps that
// follow.
bool cMEKStartGameBaseProcess::OnStart(double)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    if (!entry) {
        log_startgame.log_(Qv::LogWarning, "table %n is not in the catalogue; the game does not start",
                           Qv::fs32(m_TableId));
        SetError(ErrorNoTable);
        return true;
    }
    if (entry->GetRequiredAppVersion() > gGameConfig.AppVersion) {
        SetError(ErrorPatchRequired);
        return true;
    }
    m_Owned = entry->owned;
    // An ad is due only for a table the player does not own, and only while ads have not been
    // removed.
    m_ShowAd = !m_Owned && !TableCatalogue::adsRemoved;
    return true;
}

bool cMEKStartGameBaseProcess::OnCancel(double dt) { return OnStop(dt); }

bool cMEKStartGameBaseProcess::OnStop(double)
{
    // Cancelling wins over an error: the player who cancelled gets no error box. After a plain
    // error the wait box closes at once to make room for the message.
    if (!HasError() || IsCanceled()) {
        CloseWaitMsgBox(false);
    } else {
        CloseWaitMsgBox(true);
        if (const char* key = ErrorBoxKey(GetErrorCode())) {
            auto* box = new cGUIMsgBoxProcess(Qv::PureString(key), 0, 0, 0);
            box->AddFunction(Qv::PureString("MBOK"), 0);
        }
    }
    m_AdFinishedHandler.Unregister();
    return true;
}

void cMEKStartGameBaseProcess::PopWaitMsgBox(bool cancelable)
{
    // A box already up is kept with the cancel setting it was opened with, so successive steps can
    // ask for one without stacking them.
    if (m_WaitBox)
        return;
    m_WaitBox = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>(
        new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 100, 0, 0));
    if (cancelable)
        m_WaitBox->SetCancelable(Qv::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Function());
}

void cMEKStartGameBaseProcess::CloseWaitMsgBox(bool immediate)
{
    if (!m_WaitBox)
        return;
    // The local reference keeps the box alive while the member is cleared, so whatever Invalidate
    // sets off already finds no wait box here.
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> box = m_WaitBox;
    m_WaitBox = nullptr;
    // A box not cancelled goes once its minimum time has run; at once it
    // closes now.
    box->Invalidate(immediate);
}

// A true result means the run was just cancelled, and the calling OnWork must leave its step
// untouched.
bool cMEKStartGameBaseProcess::CheckWaitBoxCancelled()
{
    if (!m_WaitBox || !m_WaitBox->IsCanceled())
        return false;
    m_WaitBox = nullptr;
    Cancel();
    return true;
}

void cMEKStartGameBaseProcess::ShowInterstitialAd_()
{
    cAdSystemManager& ads = cAdSystemManager::Get();
    // Registered before the ad is requested: an ad that finishes within the call would otherwise
    // go unnoticed, and the single game would wait for m_AdFinished without end.
    m_AdFinishedHandler.Register(ads.m_AdFinishedEvent,
                                 Qv::Delegate<void(bool)>::create<&cMEKStartGameBaseProcess::OnAdFinished>(this));
    // The next ad time counts from the request, not from the end of the ad. At uptime 100 with a
    // timeout of 300 it becomes 400.
    s_NextAdTimer = UptimeSeconds() + AdTimeout();
    ads.ShowInterstitialAd(0);
}

// The event's argument is ignored; whichever value it carries, the wait is over.
void cMEKStartGameBaseProcess::OnAdFinished(bool) { m_AdFinished = true; }

void cMEKStartGameBaseProcess::FireAdSkipped(bool limitAtZero)
{
    // With the next ad time at 400, uptime 250 leaves 150 seconds. At uptime 450 the result is
    // -50, which is reported as 0 when limitAtZero is set.
    float left = s_NextAdTimer - UptimeSeconds();
    if (limitAtZero && left < 0.0f)
        left = 0.0f;
    cAdSkippedEvent(AdTimeout(), left).Trigger();
}

// m_Table may point at a deleted object, so it is only compared here and not followed. Use this
// result instead of the member when calling into the table.
GameFlowObject_Table* cMEKStartGameBaseProcess::GetTable() const
{
    // The flow object is the instance while it lives (the game flow deletes
    // a table it refused).
    return m_Table && GameFlowObject_Table::m_Instance == m_Table ? m_Table : nullptr;
}

void cMEKStartGameBaseProcess::FinishLoading()
{
    if (GameFlowObject_Table* table = GetTable())
        table->FinishLoading();
}

void cMEKStartGameBaseProcess::ClosePauseMenu()
{
    if (cGUIPauseMenuObject* menu = TableFlowPauseMenu(GameFlowObject_Table::m_Instance))
        menu->OnDeactivatePauseMenu();
}

// False covers both a load that is not running yet and a table that was refused. Callers tell them
// apart with GetTable and end the run in the second case.
bool cMEKStartGameBaseProcess::ShowAdOnceLoading()
{
    // A new table's ad waits for its load to run; a restart's table is there.
    if (!m_Restart && !IsLoaderRunning()) {
        // A table the game flow refused never loads: nothing to wait for.
        if (!GetTable())
            EndRefused();
        return false;
    }
    ShowInterstitialAd_();
    return true;
}

void cMEKStartGameBaseProcess::ReleaseLoader()
{
    FinishLoading();
    if (m_Restart)
        ClosePauseMenu();
}

// Returns true so that a step can log the refusal and end in one statement. No error is set, so
// OnStop shows no message box.
bool cMEKStartGameBaseProcess::EndRefused()
{
    log_startgame.log_(Qv::LogWarning, "table %n was refused by the game flow", Qv::fs32(m_TableId));
    return true;
}

bool cMEKStartGameBaseProcess::IsLoaderRunning()
{
    const Qv::FlowManager& flows = gameFlow.getFlowManager();
    return flows.isChanging() && flows.isLoadThreadActive();
}

void cMEKStartGameBaseProcess::ChangeToGame()
{
    userProfile.m_AdSystem.gamesStarted += 1;
    userProfile.forceWrite();
    if (m_Restart) {
        GameFlowObject_Table* table = GameFlowObject_Table::m_Instance;
        m_Table = table;
        if (!table) {
            log_startgame.log_(Qv::LogWarning, "table %n: no table is running to restart", Qv::fs32(m_TableId));
            SetError(ErrorNoTable);
            return;
        }
        // The old boosters are reset before the new ones are set up, and both happen before
        // Restart so that the new game begins with them.
        table->ResetBoosters();
        SetupBoosters();
        table->Restart();
        // With an ad to come, the pause menu stays until ReleaseLoader closes it, and the wait
        // box, which cannot be cancelled, covers the time between.
        if (m_ShowAd)
            PopWaitMsgBox(false);
        else
            ClosePauseMenu();
        cAccountingItemOutEvent::Trigger(table);
        cMetricStat::Get().OnFlush();
        return;
    }
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    // An entry can be in the catalogue without an installed table, so passing OnStart is not
    // enough to get here with something to load.
    const TableInfo* info = entry ? entry->GetTableInfo(cTableInfoBase::kInstalled) : nullptr;
    if (!info) {
        log_startgame.log_(Qv::LogWarning, "table %n has no installed table to start; the game does not start",
                           Qv::fs32(m_TableId));
        SetError(ErrorNoTable);
        return;
    }
    auto* table = new GameFlowObject_Table;
    SetupBoosters();
    if (!table->setMetaInfo(*info, m_GameType, Qv::PureString("table.qvm"), Qv::PureString("score.qvm"))) {
        // The table has not been handed to anyone yet, so it is deleted here. m_Table is set only
        // after this point and does not see the failed one.
        delete table;
        SetError(ErrorNoTable);
        return;
    }
    m_Table = table;
    if (m_GameType >= 2 && m_GameType <= 4)
        table->setMetaGame(new cHotSeatMetaGame(table));
    // The offline record, which the game's end and the extra-ball offer read.
    table->m_startFlag = IsOfflineGame();
    Qv::PureString screenName(LoadingScreenName);
    if (m_GameType == 0 && cQGSOnlineConfigBase::Current().IsEggUnlockEnabled()) {
        table->setMetaGame(new cKOREggUnlockProgressMetaGame(m_TableId));
        screenName = Qv::PureString(EggsLoadingScreenName);
    }
    // The optional hook runs once the table is configured but before a screen or the game flow
    // receives it.
    if (s_TableCreated)
        s_TableCreated(table);
    GUI::cGUIScreenCollection* screens = ScreenLayer();
    // The name is looked up first, so a missing screen leads to the direct start below. A screen
    // whose handler is not a cLoadingScreen ends up there too.
    GUI::cGUIScreen* screen =
        screens && screens->FindScreenByName(screenName) >= 0 ? screens->GetScreenByName(screenName) : nullptr;
    auto* loading = screen ? dynamic_cast<cLoadingScreen*>(screen->GetHandler()) : nullptr;
    if (loading) {
        // On this path the table goes to the loading screen and changeTo is not called here. The
        // stored pointer makes the single game's last step wait for that screen.
        m_LoadingScreen = loading;
        loading->SetGFObject(table);
        screens->NavForward(screenName, 0, 0);
        return;
    }
    // No loading screen: the table goes to the game flow at once (which
    // deletes a table it refuses).
    if (!gameFlow.changeTo(table)) {
        log_startgame.log_(Qv::LogWarning, "table %n was refused by the game flow", Qv::fs32(m_TableId));
        // A refused table has already been deleted by the game flow; deleting it here as well
        // would free it twice.
        m_Table = nullptr;
        SetError(ErrorNoTable);
    }
}

// --- the single game

cMEKStartSingleGameProcess::cMEKStartSingleGameProcess(int tableId, bool restart)
    : cMEKStartGameBaseProcess(tableId, 0, restart)
{
}

// Runs one step per call. With an ad the order is 0, 1, 2, 5, 6, 7, 8; without one, step 5 goes
// directly to 8. An error set inside a step ends the run through the return at the bottom, even
// though m_Step has moved on.
bool cMEKStartSingleGameProcess::OnWork(double)
{
    if (HasError())
        return true;
    if (CheckWaitBoxCancelled())
        return false;
    cMEKBoosterHandler* boosters = cMEKBoosterHandler::Get();
    switch (m_Step) {
    case 0:
        if (!net.IsInternet())
            SetError(ErrorNoInternet);
        else if (!net.IsUserOnline())
            PopWaitMsgBox(true);
        m_Step = 1;
        break;
    case 1:
        // A sync that failed earlier gets one more try, unless one is already running or
        // requested.
        if (boosters->m_LastSyncFailed && !boosters->IsSyncRunning() && !boosters->IsSyncRequested())
            boosters->TriggerSyncProcess();
        if (boosters->IsSyncRunning() || boosters->IsSyncRequested())
            PopWaitMsgBox(true);
        else
            boosters->m_BoostersChangedEvent.Trigger();
        m_Step = 2;
        [[fallthrough]];
    case 2:
        if (boosters->IsSyncRunning() || boosters->IsSyncRequested())
            return false;
        CloseWaitMsgBox(false);
        // The result is read only after the sync has ended, as the flag may still describe the
        // previous attempt until then.
        if (boosters->m_LastSyncFailed)
            SetError(ErrorBoosterSync);
        m_Step = 5;
        break;
    case 5:
        ChangeToGame();
        if (HasError())
            break;
        if (m_ShowAd) {
            m_Step = 6;
        } else {
            FireAdSkipped(true);
            m_Step = 8;
        }
        break;
    case 6:
        // ShowAdOnceLoading gave false: go on polling while the new table exists, and end the run
        // when it was refused.
        if (!ShowAdOnceLoading())
            return !GetTable() && !m_Restart;
        m_Step = 7;
        break;
    case 7:
        if (!m_AdFinished)
            return false;
        m_Step = 8;
        break;
    case 8:
        // The loading screen keeps the process here over several calls: the table has to be
        // initialized, then the screen is told, then the screen has to agree. Without such a
        // screen the loader is released at once.
        if (m_LoadingScreen) {
            GameFlowObject_Table* table = GetTable();
            // A table that has vanished can no longer become initialized, so waiting on would not
            // end.
            if (!table)
                return EndRefused();
            if (!table->isInitialized())
                return false;
            // This step is polled repeatedly, and the flag limits the notice to one.
            if (!m_LoadCompletedTold) {
                m_LoadCompletedTold = true;
                m_LoadingScreen->OnLoadCompleted();
            }
            if (!m_LoadingScreen->CanFinishLoading())
                return false;
        }
        ReleaseLoader();
        return true;
    default:
        LogBadValue("step", m_Step);
        SetError(-1);
        break;
    }
    return HasError();
}

// --- the offline game

cMEKStartOfflineGameProcess::cMEKStartOfflineGameProcess(int tableId, bool restart)
    : cMEKStartGameBaseProcess(tableId, 0, restart)
{
}

// ChangeToGame copies this answer into the new table's m_startFlag.
bool cMEKStartOfflineGameProcess::IsOfflineGame() const { return true; }

bool cMEKStartOfflineGameProcess::OnWork(double)
{
    if (HasError())
        return true;
    if (CheckWaitBoxCancelled())
        return false;
    // The run is over after one pass either way. An owned table starts without a network test or
    // an ad; for any other the store item screen opens instead, and no error is set.
    if (m_Owned) {
        m_ShowAd = false;
        ChangeToGame();
        if (!HasError())
            FinishLoading();
        return true;
    }
    GUI::cGUIScreenCollection* screens = ScreenLayer();
    const Qv::PureString name(StoreItemScreenName);
    if (screens && screens->FindScreenByName(name) >= 0)
        screens->NavForward(name, 0, 0);
    else
        log_startgame.log_(Qv::LogWarning, "table %n is not owned and there is no store item screen to offer it",
                           Qv::fs32(m_TableId));
    return true;
}

// --- the hot-seat game

cMEKStartHotSeatGameProcess::cMEKStartHotSeatGameProcess(int tableId, eGameType gameType, bool restart)
    : cMEKStartGameBaseProcess(tableId, gameType, restart)
{
}

bool cMEKStartHotSeatGameProcess::OnWork(double)
{
    if (HasError())
        return true;
    if (CheckWaitBoxCancelled())
        return false;
    switch (m_Step) {
    case 0:
        // An owned table can be played without internet; one that is not owned needs the
        // connection.
        if (!net.IsInternet() && !m_Owned)
            SetError(ErrorNoInternetNotOwned);
        m_Step = 1;
        break;
    case 1:
        ChangeToGame();
        if (HasError())
            return true;
        // Loading is released before the ad is dealt with, unlike in the single game, which holds
        // it back until the ad has finished.
        FinishLoading();
        if (!m_ShowAd) {
            // The time left is passed on unlimited here, so an ad 50 seconds overdue is reported
            // as -50.
            FireAdSkipped(false);
            return true;
        }
        m_Step = 2;
        break;
    case 2:
        if (!ShowAdOnceLoading())
            return !GetTable() && !m_Restart;
        m_Step = 3;
        break;
    case 3:
        // Reached on the step after the ad was requested, without waiting for m_AdFinished. For a
        // restart this is also where the pause menu closes.
        ReleaseLoader();
        return true;
    default:
        LogBadValue("step", m_Step);
        SetError(-1);
        break;
    }
    return HasError();
}
