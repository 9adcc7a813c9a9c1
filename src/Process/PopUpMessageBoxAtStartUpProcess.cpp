/*
 * Steps the start-up process through its states: wait for the menu, decide on the start tip, wait
 * for the tip's box, finish. OnWork handles one state per call and returns true only in the last,
 * where it starts the vibration step. DecideOnTip either opens a box and moves the state to it, or
 * leaves the process on its way to the end. The box's buttons call back into this object, which
 * hands the table to the installed actions. Objects stay in a shared list from construction to
 * destruction, and CancelAll works from that list.
 */
#include "Process/PopUpMessageBoxAtStartUpProcess.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/IntroduceBuyInTokenAtStartUp.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "online_services.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

cPopUpMessageBoxAtStartUpProcess::sActions& Actions()
{
    // Built on first use, so SetActions works whatever the order in which other static objects are
    // initialised.
    static cPopUpMessageBoxAtStartUpProcess::sActions actions;
    return actions;
}

// The game-server facade's state above 3 is signed in.
bool IsSignedIn() { return GetOnlineServices().GetGameServerState() > 3; }

bool IsCollectionScreenShown()
{
    // A missing layer, a layer that is not a screen collection and a collection without a current
    // screen all give false, so this can be asked before the interface is complete.
    const Qv::SharedPointer<GUI::cGUILayer> layer =
        GUI::gGUI.GetGUILayerByName(Qv::PureString(cPopUpMessageBoxAtStartUpProcess::ScreenLayer));
    const auto* screens = dynamic_cast<const GUI::cGUIScreenCollection*>(layer.get());
    const GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen && screen->GetName() == Qv::PureString(cPopUpMessageBoxAtStartUpProcess::CollectionScreen);
}

Qv::u8& FirstStartFlag() { return userProfile.m_AA.m_Values.flags[UserProfileAASection::kStartupPopupPending]; }

using TOVGUIHelpers::IsRunning;

Qv::DynamicArray<cPopUpMessageBoxAtStartUpProcess*>& Live()
{
    // The list is allocated and not deleted, so destructors that run during program exit still
    // find it.
    static auto* live = new Qv::DynamicArray<cPopUpMessageBoxAtStartUpProcess*>();
    return *live;
}

} // namespace

const Qv::DynamicArray<cPopUpMessageBoxAtStartUpProcess*>& cPopUpMessageBoxAtStartUpProcess::GetLive()
{
    return Live();
}

void cPopUpMessageBoxAtStartUpProcess::CancelAll()
{
    // A copy: a cancel may end and remove a process at once.
    const Qv::DynamicArray<cPopUpMessageBoxAtStartUpProcess*> live = Live();
    for (Qv::s32 i = 0; i < live.getCount(); ++i)
        live[i]->Cancel();
}

void cPopUpMessageBoxAtStartUpProcess::SetActions(const sActions& actions) { Actions() = actions; }

const cPopUpMessageBoxAtStartUpProcess::sActions& cPopUpMessageBoxAtStartUpProcess::GetActions() { return Actions(); }

cPopUpMessageBoxAtStartUpProcess::cPopUpMessageBoxAtStartUpProcess(bool showStartTip)
    : PlatformLib::Process(Qv::PureString("cPopUpMessageBoxAtStartUpProcess"), true), m_ShowStartTip(showStartTip)
{
    s_Last = this;
    ++s_Created;
    Live().add(this);
}

cPopUpMessageBoxAtStartUpProcess::~cPopUpMessageBoxAtStartUpProcess()
{
    Qv::DynamicArray<cPopUpMessageBoxAtStartUpProcess*>& live = Live();
    for (Qv::s32 i = 0; i < live.getCount(); ++i) {
        if (live[i] == this) {
            live.removeAt(i);
            break;
        }
    }
    // Only the object s_Last points to clears it; when an older one goes, the newer one stays
    // reachable through GetLast.
    if (s_Last == this)
        s_Last = nullptr;
}

bool cPopUpMessageBoxAtStartUpProcess::OnWork(double)
{
    switch (m_State) {
    case StateWaitForMenu:
        WaitForMenu();
        return false;
    case StateDecide: {
        // GetIfCreated may give null; without a manager nothing counts as pending and only the
        // message box handler can hold the decision back.
        const cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated();
        if ((manager && manager->IsPending()) || cGUIMsgBoxHandler::Get()->IsActive())
            return false;
        // StateDone is set before the decision because DecideOnTip overwrites it with StateTipBox
        // when it opens a box. Setting it afterwards would skip the wait for the box.
        m_State = StateDone;
        DecideOnTip();
        return false;
    }
    case StateTipBox:
        if (m_TipBox && IsRunning(m_TipBox->GetState()))
            return false;
        m_TipBox = nullptr;
        ClearError();
        m_State = StateDone;
        return false;
    default:
        // This process keeps no pointer to the new one and ends without waiting for it.
        new cIntroduceVibrationFeatureAtStartUp;
        return true;
    }
}

void cPopUpMessageBoxAtStartUpProcess::WaitForMenu()
{
    if (!IsCollectionScreenShown() || !IsSignedIn())
        return;
    // Reached once per process, since the state moves on right below; until both conditions hold,
    // each step tests them afresh.
    if (cQGSOnlineConfigBase::Current().IsBuyInTokenAvailable())
        cIntroduceBuyInTokenAtStartUp::Create();
    m_State = StateDecide;
}

// Turns the tip down at the first check that fails, then shows it as a picture popup or as a box.
// The popup is left to the message box handler: the state stays StateDone and the result is false
// although the tip was shown.
bool cPopUpMessageBoxAtStartUpProcess::DecideOnTip()
{
    if (!m_ShowStartTip)
        return false;
    const VOZHandler::sStartTip& tip = gVOZHandler.m_Config.StartTip;
    if (tip.Quanty < 1)
        return false;
    // With ShowToNewUsers at 0, a player whose first-start flag is 1 and who has started 0 games
    // gets no tip; after one started game this check lets it through. OnStop clears the flag, so
    // it also passes for processes started later.
    if (tip.ShowToNewUsers == 0 && FirstStartFlag() == 1 && userProfile.m_AdSystem.gamesStarted == 0)
        return false;
    cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated();
    // The notification manager's last plain box showed this very tip.
    if (manager && manager->LastMessageKeyIsStartTipKey())
        return false;
    if (!userProfile.checkStartTip(tip.Stamp, tip.Quanty))
        return false;
    m_TipTable = tip.TableID;
    const bool trailer = tip.TipType == Qv::PureString("TRAILER");
    Qv::SharedPointer<cTableInfoBase> table;
    // A TableID of -1 is a tip without a table: it skips the lookup and the picture, and its box
    // has only the CONTINUE button. A tip for a table that is unknown or already startable is not
    // shown.
    if (tip.TableID != -1) {
        table = gTableInfoHolder.FindTableInfoPtrByContextID(tip.TableID);
        if (!table || table->IsStartable())
            return false;
        const int dialogType = cQGSOnlineConfigBase::Current().GetDialogType();
        // Without a manager or a picture for this tip, the code falls through to the plain box.
        if (manager && manager->GetTextureForNotification(tip.ID, dialogType)) {
            auto* popup = new cPushNotifUpsellMsgBoxInstance(tip.TableID, tip.ID, dialogType, trailer);
            cGUIMsgBoxHandler::Get()->OpenMsgBox(popup, 0);
            cStartPopUpOpened(tip.TableID, cStartPopUpOpened::KindPicture).Trigger();
            userProfile.forceWrite(true);
            return false;
        }
    }
    m_State = StateTipBox;
    if (manager)
        manager->SetLastStartTipInfo(tip.Key);
    m_TipBox = new cGUIMsgBoxProcess(tip.Key, 2, 1, 0);
    cStartPopUpOpened(tip.TableID, cStartPopUpOpened::KindBox).Trigger();
    using Function = cGUIMsgBoxProcess::Function;
    if (tip.TableID != -1) {
        // Only the types TRAILER and RELEASE add an action button; a tip of another type offers
        // just CONTINUE. Both purchase labels lead to OnBuyTable.
        if (trailer) {
            m_TipBox->AddFunction(Qv::PureString("WATCHTRAILER"), 0,
                                  Function::create<&cPopUpMessageBoxAtStartUpProcess::OnWatchTrailer>(this));
        } else if (tip.TipType == Qv::PureString("RELEASE") && table && !table->IsStartable()) {
            m_TipBox->AddFunction(Qv::PureString(table->IsPurchaseInGroup() ? "BUY" : "BUYTABLE"), 0,
                                  Function::create<&cPopUpMessageBoxAtStartUpProcess::OnBuyTable>(this));
        }
    }
    m_TipBox->AddFunction(Qv::PureString("CONTINUE"), 1);
    userProfile.forceWrite(true);
    // The state is already StateTipBox here, so when work resumes after the box, OnWork lands in
    // the case that drops the reference to it.
    WaitForProcess(PlatformLib::ProcessReference(m_TipBox.Get()), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eProcessState::Finished);
    return true;
}

void cPopUpMessageBoxAtStartUpProcess::OnWatchTrailer(cGUIMsgBoxProcess*)
{
    if (Actions().watchTrailer)
        Actions().watchTrailer(m_TipTable);
    else
        GUI::log_gui.log_(Qv::LogWarning, "start tip: no trailer player for table %n", Qv::fs32(m_TipTable));
}

void cPopUpMessageBoxAtStartUpProcess::OnBuyTable(cGUIMsgBoxProcess*)
{
    // Set before the action runs, so buyTable already finds the table active; it is set even when
    // no action is installed.
    gActiveTableID = m_TipTable;
    if (Actions().buyTable)
        Actions().buyTable(m_TipTable);
    else
        GUI::log_gui.log_(Qv::LogWarning, "start tip: no store to buy table %n", Qv::fs32(m_TipTable));
}

bool cPopUpMessageBoxAtStartUpProcess::OnStop(double)
{
    // The flag has to stay 1 until here because DecideOnTip reads it. Later processes find 0 and
    // ask for no further write.
    if (FirstStartFlag() == 1) {
        FirstStartFlag() = 0;
        userProfile.forceWrite(false);
    }
    return true;
}

cIntroduceVibrationFeatureAtStartUp::cIntroduceVibrationFeatureAtStartUp()
    : PlatformLib::Process(Qv::PureString("cIntroduceVibrationFeatureAtStartUp"), true)
{
}
