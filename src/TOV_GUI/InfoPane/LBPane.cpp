/*
 * Shows a score list for a table, either from online leaderboards or from the local high scores.
 * ProcessPane drives it: a local pane rebuilds its rows when the table changes, while an online
 * pane runs a state machine that asks for friends' scores first and falls back to a server query
 * when those are too few. Rows live in m_Data, which also serves as the list box's handler, and
 * m_State decides both the next step and the message line. Event handlers mostly set a flag or a
 * state that a later frame acts on. Reset returns an online pane to its starting state, and
 * SetViewID calls it before choosing a new board.
 */
#include "TOV_GUI/InfoPane/LBPane.h"

#include "GUI/Components/GUIListBox.h"
#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/FriendsLBData.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/Events/ScreenEvents.h"
#include "TOV_GUI/InfoPane/GetHighScoresProcess.h"
#include "Process/UserProfileHandler.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"
#include "net.h"
#include "online_services.h"
#include "render/texture.h"
#include "shell_log.h"
#include "table_info_holder.h"

namespace {

// The super-score leaderboard is kind 1 (the shell's isSuperscoreLB; the
// shell's utilities build on this library, so the test is repeated here).
bool IsSuperScoreBoard(int leaderboardId) { return leaderboardId == 1; }

// The holder's result is passed on unchanged; the steps below treat -1 as no table entry.
int ClampedTableIndex(int tableId) { return gTableInfoHolder.FindTableInfoByContextID(tableId); }

} // namespace

RTI_DEFINE_CLASS(cLBPane)
void cLBPane::InitClass(cClassRTIBase* rti, cLBPane* p)
{
    rti->AddParent<cInfoPane>(p);
    // Plain properties are written straight into the members, so a bad "Type" or "SubType" is only
    // noticed later by CheckConfiguration.
    rti->AddProperty(RTIProperty("Type", RTI_MEMBER(p, m_Type)));
    rti->AddProperty(RTIProperty("SubType", RTI_MEMBER(p, m_SubType)));
    rti->AddProperty(RTIProperty("Scrollable", RTI_MEMBER(p, m_Scrollable)));
    rti->AddProperty(RTIProperty("UseOnlyFriendsScore", RTI_MEMBER(p, m_UseOnlyFriendsScore)));
    rti->AddProperty(RTIProperty("Optimized", RTI_MEMBER(p, m_Optimized)));
    rti->AddProperty(RTIProperty("DataTimeOut", RTI_MEMBER(p, m_DataTimeOut)));
    rti->AddProperty(RTIProperty("Leaderboard", RTI_MEMBER(p, m_Leaderboard)));
    rti->AddProperty(RTIProperty("TableID", RTI_MEMBER(p, m_FixedTable)));
    rti->AddProperty(RTIProperty("Header", RTI_MEMBER(p, m_HeaderKey)));
    rti->AddProperty(RTIProperty("SignInKey", RTI_MEMBER(p, m_SignInKey)));
    rti->AddProperty(RTIProperty("OfflineKey", RTI_MEMBER(p, m_OfflineKey)));
    // These three go through setters because one text or flag has to be turned into another
    // member's value.
    rti->AddProperty(RTISetterProperty("DataRow", p, &cLBPane::SetDataRow));
    rti->AddProperty(RTISetterProperty("Superscore", p, &cLBPane::SetSuperscore));
    rti->AddProperty(RTISetterProperty("Wizardscore", p, &cLBPane::SetWizardscore));
    rti->AddProperty(RTIProperty("Icon", RTI_MEMBER(p, m_Icon)));
}

cLBPane::cLBPane() : m_SignInKey("SR_SIGN_IN_SCOREBOARD"), m_OfflineKey("SR_OFFLINE_SCOREBOARD") {}

cLBPane::~cLBPane() = default;

void cLBPane::SetSuperscore(bool on)
{
    // False changes nothing, so it can't undo an earlier choice. The same holds for
    // SetWizardscore, and when several of these properties name a board, the last one written
    // wins.
    if (on)
        m_Leaderboard = 1;
}

void cLBPane::SetWizardscore(bool on)
{
    if (on)
        m_Leaderboard = 2;
}

void cLBPane::SetDataRow(const Qv::String& name)
{
    m_RowClassName = name;
    // Cleared before the lookup, so a bad name doesn't leave the previous row class in use.
    m_RowClass = nullptr;
    cClassRTIBase* found = cClassRTIRegistry::GetInstance()->GetClass(name);
    // The row base class itself is refused: only a class derived from it counts as a row.
    if (found && found->IsInstanceOf(&cLBPaneRowBase::s_ClassRTI) && found != &cLBPaneRowBase::s_ClassRTI)
        m_RowClass = found;
}

Qv::String cLBPane::ContentRoot() const
{
    return m_ContentRoot.isEmpty() ? Qv::String("Root") : m_ContentRoot;
}

bool cLBPane::ScreenActive() const
{
    const GUI::cGUIScreen* screen = GetScreen();
    return screen && screen->IsActive();
}

void cLBPane::CheckConfiguration()
{
    // Only the first fault found is reported: with a Type of 5 and a SubType of 9, the log names
    // the Type.
    const char* fault = nullptr;
    if (m_Type != TypeOnline && m_Type != TypeLocal)
        fault = "\"Type\" is neither 0 nor 1";
    else if (m_SubType < 0 || m_SubType > 2)
        fault = "\"SubType\" is not 0, 1 or 2";
    else if (!m_RowClass && GetScreen() && GetScreen()->GetMovie()) {
        // A missing row class is a fault only if the movie really has a first row node to fill; a
        // layout without rows needs no class.
        Qv::EmbeddedString<256> row;
        row.format("%n.Row1", Qv::PureString(ContentRoot()));
        if (GetScreen()->GetMovie()->GetNode(row.view()))
            fault = "\"DataRow\" names no row class";
    }
    if (!fault)
        return;
    // ProcessPane returns at once while this is false, so neither the online nor the local steps
    // ever run for a wrongly configured pane.
    m_ConfigValid = false;
    m_DataValid = false;
    if (GUI::log_gui.isLogging(Qv::LogWarning))
        GUI::log_gui.log_(Qv::LogWarning, "leaderboard pane %n: %n; the pane stays empty",
                     GetScreen() ? GetScreen()->GetName() : Qv::PureString("?"), Qv::PureString(fault));
}

void cLBPane::OnInitialize(Qv::LoadRepository& repository)
{
    // Must be recorded before the pane starts running, because SetViewID later writes table boards
    // into m_Leaderboard and the difference between configured and chosen would be lost.
    if (m_Type == TypeOnline)
        m_FixedLeaderboard = m_Leaderboard != -1;
    // The row class and the board kind are read here once, so the properties must be set before
    // initialization. A pane that takes its board from the table still has -1 here and counts as
    // no super-score board.
    m_Data = Qv::SharedPointer<LBPaneData>(new LBPaneData(m_RowClass, IsSuperScoreBoard(m_Leaderboard)));
    cInfoPane::OnInitialize(repository);
    GUI::cGUIScreen* screen = GetScreen();
    if (!screen)
        return;
    CheckConfiguration();
    Qv::SharedPointer<cGUIQVMovie> movie = screen->GetMovie();
    const Qv::String root = ContentRoot();
    Qv::EmbeddedString<256> connect;
    connect.format("%n.FacebookOverlay.ConnectBtn", Qv::PureString(root));
    // The button is made only for layouts that contain its node; the other uses of m_ConnectButton
    // therefore test it for null.
    if (movie && movie->GetNode(connect.view()))
        m_ConnectButton = new cMenuButtonComponent(&screen->GetComponentGroup(), movie, connect.view(), ComponentConnect,
                                                   -1.0f, nullptr, false);
    if (m_ConnectButton)
        m_ConnectButton->SetCaption(Qv::PureString("LB_CONNECT"));

    cGUIListBox::sDescriptor descriptor;
    descriptor.m_ConfirmButton = 0;
    descriptor.m_PrevButton = 7;
    descriptor.m_NextButton = 4;
    descriptor.m_Wrap = true;
    descriptor.m_Animated = m_Scrollable;
    descriptor.m_HighlightOnlyWhenFocused = false;
    descriptor.m_NoHighlight = true;
    descriptor.m_UpperScrollThreshold = 0.8f;
    descriptor.m_LowerScrollThreshold = -1.0f;
    m_ListBox = new cGUIListBox(&screen->GetComponentGroup(), descriptor, cGUIListBox::HandlerPtr(m_Data.get()), movie, Qv::PureString(root),
                                ComponentList);
    cAbstractSelector::sDescriptor selector = cAbstractSelector::VerticalListDescriptor();
    // Drags on the layer's touch area scroll the list (none without a
    // layer: the list box's own node then).
    selector.m_Scroller.m_Area = m_Layer ? &m_Layer->m_TouchArea : nullptr;
    m_ListBox->SetSelectorDescriptor(selector);
    screen->GetNavigationLayout().SetDefaultNode(&m_ListBox->GetNavNode());
    screen->AutoRegisterTouchableComponents(false);
}

void cLBPane::OnPostInitialize()
{
    SetupNodes();
    // No table counts as current yet, so the first frame with a real table id is seen as a change
    // and loads its data.
    m_CurrentTable = -1;
    m_Phase = PhaseNone;
    m_State = StateRequest;
    m_FriendsShown = false;
    m_DataStamp = 0.0f;
    // Each type listens only to what can alter its list: sign-in, friends and network changes for
    // online panes, profile loading and finished games for local ones.
    if (m_Type == TypeOnline) {
        m_FBStateHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                                  Qv::Delegate<void(int)>::create<&cLBPane::OnFBSigninStateChanged>(this));
        m_FBFriendsHandler.Register(cFacebookFriendsHandler::Get().m_FriendsChangedEvent,
                                    Qv::Delegate<void(int)>::create<&cLBPane::OnFBFriendsChanged>(this));
        m_NodeHandler.Register(FriendsLB::NodeChangedEvent(),
                               Qv::Delegate<void(int)>::create<&cLBPane::OnFLBNodeChanged>(this));
        // Both network events lead to the same handler, which ignores their argument.
        m_NetUserHandler.Register(net.eUserEvents, Qv::Delegate<void(int)>::create<&cLBPane::OnNetEvent>(this));
        m_NetHandler.Register(net.eNetEvent, Qv::Delegate<void(int)>::create<&cLBPane::OnNetEvent>(this));
        m_QGSHandler.Register(GetOnlineServices().GetGameServerStateEvent(),
                              Qv::Delegate<void(int)>::create<&cLBPane::OnQGSStateChanged>(this));
    } else {
        m_ProfileHandler.Register(cUserProfileHandler::Get()->m_LoadedEvent,
                                  Qv::Delegate<void()>::create<&cLBPane::OnUserProfileChanged>(this));
        m_SingleEndHandler.Register(cZoruzozSingleGameEndEvent::s_ClassRTI.GetEvent(),
                                    Qv::Delegate<void(cObjectPtr)>::create<&cLBPane::OnSingleGameEnd>(this));
        m_HotSeatEndHandler.Register(cZoruzozLocalHSGameEndEvent::s_ClassRTI.GetEvent(),
                                     Qv::Delegate<void(cObjectPtr)>::create<&cLBPane::OnHotSeatGameEnd>(this));
    }
}

void cLBPane::SetupNodes()
{
    cInfoPane::SetupNodes();
    GUI::cGUIScreen* screen = GetScreen();
    cGUIQVMovieNodeOwner* const owners[] = {&m_OfflineText, &m_FacebookOverlay};
    const char* const names[] = {"OfflineText", "FacebookOverlay"};
    // Without a screen a null movie is passed, which makes BindBelow unbind both owners.
    InfoPaneParts::BindBelow(screen ? screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>(),
                             Qv::PureString(ContentRoot()), owners, names, 2);
}

void cLBPane::Activate(int flags)
{
    ActivatePane(static_cast<unsigned int>(flags));
    if (GUI::cGUIScreen* screen = GetScreen())
        if (m_ListBox)
            screen->GetNavigationLayout().SetFocused(&m_ListBox->GetNavNode());
    // A friends list that was already shown is asked for again when the pane returns. The state
    // goes back to waiting only if data is there at once, so the old rows stay up otherwise.
    if (m_State == StateShown && m_Leaderboard != -1 && m_FriendsShown) {
        m_Node = FriendsLB::GetLBData(m_Leaderboard, m_DataTimeOut);
        if (m_Node && m_Node->m_Data)
            m_State = StateWaitFriends;
        SetSelection(true);
    }
    if (m_Type == TypeOnline) {
        SetInfoText();
    } else {
        // Rebuilt on each activation, so scores stored while the pane was away are picked up.
        m_Data->CreateLocalHighscoreEntries(m_CurrentTable);
        SetLocalHSInfoText();
    }
}

void cLBPane::Deactivate(int flags) { DeActivatePane(static_cast<unsigned int>(flags)); }

void cLBPane::Activated()
{
    cInfoPane::Activated();
    if (m_ListBox)
        SetScrollbarTarget(m_ListBox->GetScrollBarTarget());
    SetHeaderText();
    if (m_Icon.isEmpty()) {
        // With no configured icon, only a pane tied to one table sets the layer's icon here; for
        // other panes the icon follows the table in the per-frame steps.
        if (m_FixedTable != -1 && m_Layer) {
            const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(m_FixedTable);
            m_Layer->SetTableIcon(info ? dynamic_cast<Qv::PlaneTexture*>(info->GetIconTexture(false)) : nullptr);
        }
    } else {
        cGUIQVTexture* texture = InfoPaneParts::PreloadedPicture(Qv::PureString(m_Icon));
        Qv::PlaneTexture* plane = texture ? texture->GetTexture() : nullptr;
        SetTableIcon(plane);
        if (m_Layer)
            m_Layer->SetTableIcon(plane);
    }
    // Only a change made by the user updates the remembered pane, and the event fires only if the
    // name differs. The name is stored before the trigger, so a listener that reads it sees the
    // new one.
    if (m_Layer && m_Layer->IsLastChangeByUser() && GetScreen()) {
        const Qv::PureString name = GetScreen()->GetName();
        Qv::String& remembered = m_Layer->GetRememberedPaneName();
        if (Qv::PureString(remembered) != name) {
            remembered = name;
            cLeaderboardFilterChangedEvent(m_CurrentTable, name).Trigger();
        }
    }
}

void cLBPane::OnPreRender()
{
    const cGUIQVMovieNodeOwner& clip = GetContentClipArea();
    // Rows receive the clip area even when it is invalid; the overlay and the text line are given
    // a border only from a valid one.
    for (int i = 0; i < m_Data->GetRowCount(); ++i)
        m_Data->GetRow(i)->UpdateClipArea(clip);
    if (!clip.IsValid())
        return;
    if (m_OfflineText.IsValid())
        m_OfflineText.SetWorldBorder(clip, 0);
    if (m_FacebookOverlay.IsValid())
        m_FacebookOverlay.SetWorldBorder(clip, 0);
}

void cLBPane::OnComponentEvent(int event, int id)
{
    if (event == 0 && id == ComponentConnect) {
        cFacebookHandler::Get()->Connect(false);
        gGUISFX.PlaySlot(cGUISFX::Press);
    }
}

void cLBPane::GetActiveExternalNavNodes(Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list)
{
    // The button is active only while the connect overlay is up, so navigation can't reach it at
    // other times.
    InfoPaneParts::AddActiveNavNode(m_ConnectButton, list);
}

// --- every frame --------------------------------------------------------------

void cLBPane::ProcessPane(bool online, int tableId, int tableIndex)
{
    if (!m_ConfigValid)
        return;
    // The network, server and sign-in handlers only raise this flag. Several events between two
    // frames thus lead to a single rewrite of the line.
    if (m_InfoRefresh) {
        m_InfoRefresh = false;
        SetInfoText();
    }
    // A configured table overrides the one the caller passes, and its index is looked up again to
    // match.
    if (m_FixedTable != -1) {
        tableId = m_FixedTable;
        tableIndex = ClampedTableIndex(tableId);
    }
    if (m_Type == TypeOnline)
        OnlineSteps(online, tableId, tableIndex);
    else
        LocalSteps(tableId, tableIndex);
}

void cLBPane::LocalSteps(int tableId, int tableIndex)
{
    // Runs once per table change; later updates of the same table come through Refresh and
    // Activate.
    if (tableId == m_CurrentTable)
        return;
    m_CurrentTable = tableId;
    SetHeaderText();
    SetTableIcon(m_CurrentTable);
    if (tableIndex == -1)
        return;
    m_Data->CreateLocalHighscoreEntries(tableId);
    if (m_ListBox)
        m_ListBox->SetLBData(cGUIListBox::HandlerPtr(m_Data.get()));
    SetLocalHSInfoText();
}

void cLBPane::ShowLoadingRows()
{
    m_DataValid = true;
    // Loading must be set before the caller writes the info text: SetInfoText reports
    // LBNOTRANKEDYET for an empty list only when it isn't loading.
    m_Loading = true;
    m_Data->SetLoading(true);
    m_Data->ClearEntries();
    m_Data->CountViewChange();
}

// The node can arrive without data, which is why WaitForFriends is called again each frame until
// m_Data is set.
void cLBPane::RequestNode() { m_Node = FriendsLB::GetLBData(m_Leaderboard, m_DataTimeOut); }

// Advances the online pane by one frame. Connection loss and table changes are handled before the
// switch, so the state seen there already belongs to the current table. The usual path is request,
// wait for friends, perhaps ask and wait for the server, just shown, shown.
void cLBPane::OnlineSteps(bool online, int tableId, int tableIndex)
{
    // Loss of the connection interrupts whichever state is running; the state test makes this a
    // one-time step.
    if (!online && m_State != StateOffline) {
        m_Loading = false;
        m_Data->SetLoading(false);
        m_Data->ClearEntries();
        // The line tells why nothing is shown: it is written for the
        // offline state.
        m_State = StateOffline;
        SetInfoText();
    }
    // Without a table entry there is no board to derive, so the pane is kept blank. A configured
    // board doesn't depend on the table and goes on.
    if (tableIndex == -1 && !m_FixedLeaderboard) {
        Reset();
        return;
    }
    if (tableId != m_CurrentTable) {
        if (tableIndex != -1)
            m_CurrentTable = tableId;
        // While offline no board is chosen. Reset puts the table back to -1 when the connection
        // returns, so this branch then runs for the same table.
        if (!m_FixedLeaderboard && online)
            SetViewID(tableId, tableIndex);
        SetHeaderText();
        if (m_Icon.isEmpty())
            SetTableIcon(m_CurrentTable);
    }
    switch (m_State) {
    case StateRequest:
        // Nothing is asked without a board. With m_Optimized the request also waits until the
        // screen is active, which spares requests for panes nobody has opened.
        if (m_Leaderboard == -1 || (m_Optimized && !ScreenActive()))
            break;
        ShowLoadingRows();
        SetInfoText();
        m_State = StateWaitFriends;
        RequestNode();
        // Called in the same frame, so data that is already present replaces the loading rows
        // without a delay.
        WaitForFriends();
        break;
    case StateWaitFriends:
        WaitForFriends();
        break;
    case StateAskServer:
        // The query is created once here and only polled in the next state; creating it there
        // would start a new one every frame.
        m_Query = cGetHighScoresProcess::Create(m_Leaderboard, 1, TopCount);
        m_State = StateWaitServer;
        break;
    case StateWaitServer:
        if (!m_Query || !m_Query->IsFinished())
            break;
        m_Loading = false;
        m_Data->SetLoading(false);
        // A failed query goes through the same states as a good one, so the pane doesn't retry
        // frame after frame. An empty result leaves the message line to explain.
        if (m_Query->IsFailed())
            m_Data->Touch();
        else
            m_Data->CreateEntries(m_Query->GetResult());
        // Server rows have replaced the friends' rows, so the friends suffix must leave the
        // header.
        if (m_Data->GetDataSize() > 0) {
            m_DataValid = true;
            m_FriendsShown = false;
            SetHeaderText();
        }
        m_Query = PlatformLib::PPtr<cGetHighScoresProcess>();
        m_State = StateJustShown;
        SetInfoText();
        break;
    // Lasts a single frame; OnFLBNodeChanged reacts only in StateShown and so ignores changes
    // during it.
    case StateJustShown:
        m_Loading = false;
        m_Data->SetLoading(false);
        m_State = StateShown;
        break;
    case StateShown:
        m_Loading = false;
        m_Data->SetLoading(false);
        // A newer node restarts the friends step. With a stamp of 12.0 and an update time of 15.5
        // the pane waits for friends again, which sets the stamp to 15.5, so the same update can't
        // trigger twice.
        if (m_Node && m_Node->m_UpdateTime > m_DataStamp)
            m_State = StateWaitFriends;
        else if (ScreenActive())
            m_Node = FriendsLB::GetLBData(m_Node ? m_Node->GetViewID() : m_Leaderboard, m_DataTimeOut);
        break;
    case StateOffline:
        // Reset leads to StateRequest and forgets the table, so the following frames choose the
        // board and load afresh.
        if (online)
            Reset();
        break;
    default:
        break;
    }
}

// Decides what the friends' data is good for: show it, show an empty friends list, or move on to
// the server. It changes nothing while the data is still missing, which makes it suitable for
// polling.
void cLBPane::WaitForFriends()
{
    if (!m_Node || !m_Node->m_Data)
        return;
    // Taken whatever the outcome, so data that was too thin to show doesn't bring StateShown back
    // here until it is updated.
    m_DataStamp = m_Node->m_UpdateTime;
    const Qv::SharedPointer<FriendsLBData> data = m_Node->m_Data;
    // A single entry is enough only for a pane limited to friends. With one entry of 500 points
    // such a pane shows it, while a normal pane asks the server instead.
    const int needed = m_UseOnlyFriendsScore ? 1 : 2;
    if (data->m_Count >= needed && data->m_Entries[0].m_Score > 0) {
        m_Data->CreateEntries(data);
        m_FriendsShown = true;
        m_DataValid = true;
        m_Loading = false;
        SetHeaderText();
        // The list moves to the player's own entry only if the player is in it and the screen is
        // active.
        if (ScreenActive() && m_ListBox && data->m_OwnIndex >= 0)
            SetSelection(false);
        // Set before SetInfoText, which picks its message from the state.
        m_State = StateJustShown;
        SetInfoText();
    } else if (m_UseOnlyFriendsScore) {
        // No usable friends' scores and no fallback allowed: the emptied list is the final result,
        // and the message line reports it.
        m_FriendsShown = true;
        m_DataValid = true;
        m_Loading = false;
        m_Data->SetLoading(false);
        m_Data->ClearEntries();
        SetHeaderText();
        m_State = StateShown;
        SetInfoText();
    } else {
        m_State = StateAskServer;
    }
}

// --- the pane's steps ---------------------------------------------------------

void cLBPane::SetSelection(bool force)
{
    if (!m_ListBox)
        return;
    // A selection outside the list is dropped, or replaced by the first item when forced. With 5
    // entries and a selection of 7, force selects item 0; without it the list box stays as it is.
    int item = m_Data->GetSelection();
    if (item < 0 || item >= m_Data->GetEntryCount()) {
        if (!force)
            return;
        item = 0;
    }
    m_ListBox->SetSelection(item);
}

void cLBPane::SetLineText(const Qv::PureString& key)
{
    // Kept even if the layout has no text node. An empty key is written as empty text, which is
    // how an old message is cleared.
    m_InfoKey = key;
    if (!m_OfflineText.IsValid())
        return;
    m_OfflineText.SetScaleText(key.isEmpty() ? InfoPaneTexts::Empty() : InfoPaneTexts::Of(key), -1.0f, 12.0f);
}

void cLBPane::SetInfoText()
{
    // Nothing is written for an inactive screen; Activate calls this again, so skipped messages
    // are made up for.
    if (!ScreenActive())
        return;
    // Local lists have their own line and no connect overlay.
    if (m_Type != TypeOnline) {
        SetLocalHSInfoText();
        return;
    }
    Qv::PureString key;
    bool overlay = false;
    cOnlineServices& services = GetOnlineServices();
    // The order sets the priority: a coming-soon table, then the offline reason, then a missing
    // weekly board, and last the state of the list itself.
    if (m_State == StateComingSoon) {
        key = "COMING_SOON_MESSAGE";
    } else if (m_State == StateOffline) {
        // A sign-in in progress hides the other reasons, and a missing connection is reported
        // before account or server trouble. The sign-in prompt is left for when nothing more
        // specific applies.
        if (services.IsGameServerSigningIn())
            key = "PLEASEWAIT";
        else if (!net.IsInternet())
            key = m_OfflineKey;
        else if (services.IsGameServerUserRestricted())
            key = "LOC_LB_MESSAGE_PP_REFUSED";
        else if (!services.GetGameServerStatusMessageKey().isEmpty())
            key = services.GetGameServerStatusMessageKey();
        else
            key = m_SignInKey;
    } else if (m_SubType == 1 && m_Leaderboard == -1) {
        // No weekly leaderboard exists for the table.
        key = "LBNOTRANKEDYET";
    } else if (cFacebookHandler::Get()->IsConnected() || gApplet.IsTVDevice()) {
        // An empty list is called unranked only once loading has ended; before that the line stays
        // empty.
        if (!m_Data->IsLoading() && m_Data->GetEntryCount() == 0)
            key = "LBNOTRANKEDYET";
    } else {
        // Without a Facebook connection, and not on a TV device, the overlay is shown in place of
        // a message, even if rows are present.
        overlay = true;
    }
    SetLineText(key);
    if (overlay)
        ActivateConnectFacebookOverlay();
    else
        DeactivateConnectFacebookOverlay();
}

void cLBPane::SetLocalHSInfoText()
{
    if (!ScreenActive())
        return;
    SetLineText(m_Data->GetDataSize() > 0 ? Qv::PureString() : Qv::PureString("LBNOTRANKEDYET"));
}

void cLBPane::SetHeaderText()
{
    const Qv::PureUcs2 header = m_HeaderKey.isEmpty() ? InfoPaneTexts::Empty() : InfoPaneTexts::Of(m_HeaderKey);
    // The suffix depends on m_FriendsShown, so each place that changes that flag calls this
    // afterwards. A header "A" and a friends text "B" give "A (B)".
    if (m_FriendsShown && m_Type == TypeOnline)
        m_Header.format("%n (%n)", header, InfoPaneTexts::Of("LBFRIENDS"));
    else
        m_Header.format("%n", header);
    if (!ScreenActive())
        return;
    if (GetOwnHeader()) {
        cInfoPane::SetHeaderText(m_Header.view());
    } else if (m_Layer && m_Layer->GetCurrentPane() == this) {
        m_Layer->SetHeaderText(m_Header.view(), true);
    }
}

void cLBPane::Reset()
{
    m_CurrentTable = -1;
    m_State = StateRequest;
    // A configured board survives, since nothing would choose it again; a table's board is cleared
    // and derived anew by SetViewID.
    if (!m_FixedLeaderboard)
        m_Leaderboard = -1;
    // Letting go of the node and the query keeps a late answer for the old table from filling the
    // new one's list.
    m_Node = Qv::SharedPointer<FriendsLBNode>();
    m_Query = PlatformLib::PPtr<cGetHighScoresProcess>();
    m_FriendsShown = false;
    m_DataValid = true;
    m_Loading = false;
    SetHeaderText();
    m_Data->SetLoading(false);
    m_Data->ClearEntries();
    if (ScreenActive())
        SetLineText(Qv::PureString());
}

void cLBPane::SetViewID(int tableId, int tableIndex)
{
    Reset();
    if (tableIndex == -1)
        return;
    // Reset has just set this to -1. Without storing it again, the next frame would see another
    // table change and start over.
    m_CurrentTable = tableId;
    const Qv::SharedPointer<cTableInfoBase> entry =
        tableIndex >= 0 && tableIndex < gTableInfoHolder.entries.getCount() ? gTableInfoHolder.GetTableInfo(tableIndex)
                                                                            : Qv::SharedPointer<cTableInfoBase>();
    if (!entry)
        return;
    switch (m_SubType) {
    case 0:
        m_Leaderboard = entry->leaderboardIdAllTime;
        break;
    case 1:
        m_Leaderboard = entry->GetWeeklyLeaderboardID();
        break;
    case 2:
        m_Leaderboard = entry->leaderboardIdExtra;
        break;
    default:
        break;
    }
    // This applies even when a board was found. OnlineSteps has no case for StateComingSoon, so
    // nothing is requested until a table change or a return from offline resets the pane.
    if (entry->state < 3) {
        m_State = StateComingSoon;
        SetInfoText();
    } else if (m_Leaderboard == -1) {
        // No leaderboard to ask (no weekly board exists): say so at once.
        SetInfoText();
    }
    const Qv::SharedPointer<cTableInfoBase> current = gTableInfoHolder.FindTableInfoPtrByContextID(m_CurrentTable);
    // Groups of tables are left out: the filter event is sent only for a single known table.
    if (current && !current->IsGroup() && GetScreen())
        cLeaderboardFilterChangedEvent(m_CurrentTable, GetScreen()->GetName()).Trigger();
}

void cLBPane::Refresh(int tableId, bool force)
{
    // A finished game on another table doesn't concern this list. The rebuild uses the pane's
    // current table, not the argument.
    if (tableId != m_CurrentTable && !force)
        return;
    m_Data->CreateLocalHighscoreEntries(m_CurrentTable);
    m_DataValid = m_Data->GetEntryCount() > 0;
}

// Does nothing without an overlay node, so the button can't become active while its surroundings
// are missing.
void cLBPane::ActivateConnectFacebookOverlay()
{
    if (!m_FacebookOverlay.IsValid())
        return;
    m_Data->SetOverlay(true);
    m_FacebookOverlay.Show();
    if (m_ConnectButton)
        m_ConnectButton->Activate();
}

void cLBPane::DeactivateConnectFacebookOverlay()
{
    // Comes before the overlay test, so the button is switched off in either case.
    if (m_ConnectButton)
        m_ConnectButton->Deactivated();
    if (!m_FacebookOverlay.IsValid())
        return;
    m_Data->SetOverlay(false);
    m_FacebookOverlay.Hide();
}

// --- events -------------------------------------------------------------------

void cLBPane::OnFBSigninStateChanged(int)
{
    // The message and the overlay depend on the connection; they are rewritten on the next frame,
    // while filled rows are refreshed right here.
    m_InfoRefresh = true;
    if (m_ListBox && m_Data->GetDataSize() > 0)
        m_ListBox->Refresh();
}

void cLBPane::OnFBFriendsChanged(int)
{
    if (m_ListBox && m_Data->GetDataSize() > 0)
        m_ListBox->Refresh();
}

void cLBPane::OnFLBNodeChanged(int node)
{
    // In the other states the pane is either about to read the data anyway or has nothing to
    // update.
    if (!ScreenActive() || !m_Node || m_State != StateShown)
        return;
    const Qv::SharedPointer<FriendsLBNode> changed = FriendsLB::GetNode(node);
    // Compared by view id, since the changed node need not be the same object as the one held
    // here.
    if (changed && changed->GetViewID() == m_Node->GetViewID())
        m_State = StateWaitFriends;
}

void cLBPane::OnNetEvent(int)
{
    // Only the offline message names a network reason, so other states have no text to renew.
    if (ScreenActive() && m_State == StateOffline)
        m_InfoRefresh = true;
}

void cLBPane::OnQGSStateChanged(int)
{
    if (ScreenActive() && m_State == StateOffline)
        m_InfoRefresh = true;
}

void cLBPane::OnUserProfileChanged() { Refresh(m_CurrentTable, true); }

void cLBPane::OnSingleGameEnd(cObjectPtr event)
{
    // The cast yields null for an event of another type, which is then ignored.
    if (const auto* end = event.Cast<cZoruzozSingleGameEndEvent>())
        Refresh(end->GetContextID(), false);
}

void cLBPane::OnHotSeatGameEnd(cObjectPtr event)
{
    if (const auto* end = event.Cast<cZoruzozLocalHSGameEndEvent>())
        Refresh(end->GetContextID(), false);
}
