/*
 * Drives three menu screens: a table's main menu with its button panel, a table selector that
 * starts a game, and a start-up screen with one download button. In each, OnInitialize builds the
 * components from the movie, SetupNodes binds the animation, and the activation and deactivation
 * steps start a clip and then wait for it to end. Clicks arrive in OnComponentEvent and either
 * navigate to another screen or start a process. The table menu also follows changes in the table
 * data while it is open and swaps its menu to match. The main menu and the selector share
 * gActiveTableID, which both read and write.
 */
#include "TOV_GUI/Screens/MEK/MEKTableScreen.h"

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/MEK/MEKStartupAppProcess.h"
#include "Process/QP/OpenDashboardMenuEvent.h"
#include "Process/QP/SendFeedbackMailProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Components/SPTableSwitchComponent.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Screens/MEK/KORTableCollectionScreen.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/gui_skin.h"
#include "base/log.h"
#include "game_center.h"
#include "net.h"
#include "shell_utils.h"
#include "string_table.h"
#include "table_info_holder.h"

namespace MEKTableScreenClips {

using TOVScreenClips::Player;

// Plays the clip of that index once from its start.
void PlayClipIndex(const cGUIQVMovieNodeOwner& owner, int clip)
{
    // A clip index the movie does not have returns before the player is touched, so nothing new
    // starts and a screen waiting on Playing is not held up by it. Looping is switched off because
    // a looping clip would never end and the wait would never finish.
    cGameGUIQVAnim* anim = Player(owner);
    if (!TOVGUIHelpers::HasClip(anim, clip))
        return;
    anim->ActivateClip(clip);
    anim->m_Loop = false;
    anim->m_Playing = true;
}

bool Playing(const cGUIQVMovieNodeOwner& owner) { return TOVScreenClips::IsPlaying(owner); }

Qv::SharedPointer<cGUIQVMovie> MovieOf(const GUI::cGUIScreen* screen)
{
    // Folds a missing screen into an empty movie pointer, so callers need only one test.
    return screen ? screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
}

} // namespace MEKTableScreenClips

namespace Clips = MEKTableScreenClips;

// ---------------------------------------------------------------------------
// cMEKTableScreen

RTI_DEFINE_CLASS(cMEKTableScreen)
void cMEKTableScreen::InitClass(cClassRTIBase* rti, cMEKTableScreen* p)
{
    // The strings are the names the properties are registered under, separate from the C++ names.
    // A method can be renamed freely, but changing its string breaks whatever looks the property
    // up by name.
    rti->AddParent<cMenuScreen>(p);
    rti->AddProperty(RTIFunctionProperty<&cMEKTableScreen::IsSkinnedTable>("IsSkinnedTable", p));
    rti->AddProperty(RTIFunctionProperty<&cMEKTableScreen::IsFreeTable>("IsFreeTable", p));
    rti->AddProperty(RTIFunctionProperty<&cMEKTableScreen::GetSkinSelectorCaption>("GetSkinSelectorCaption", p));
    rti->AddProperty(RTIFunctionProperty<&cMEKTableScreen::NavToSkinSelection>("NavToSkinSelection", p));
    rti->AddProperty(RTIFunctionProperty<&cMEKTableScreen::OpenAchiScreen>("OpenAchiScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cMEKTableScreen::ExportTables>("ExportTables", p));
    rti->AddProperty(RTIProperty("Padding", RTI_MEMBER(p, m_Padding)));
    rti->AddProperty(RTIProperty("HAlign", RTI_MEMBER(p, m_HAlign)));
}

GUI_MENU_INTERFACE_DEFINE(cMEKTableScreen)

RTI_DEFINE_CLASS(cMEKTableScreenMenuInterface)
void cMEKTableScreenMenuInterface::InitClass(cClassRTIBase* rti, cMEKTableScreenMenuInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cMEKTableScreen>>(p);
}

// The handler's delegate is bound to this object, so it has to be detached before the object goes.
cMEKTableScreen::~cMEKTableScreen() { m_TablesChanged.Unregister(); }

cGUIMenuInterface* cMEKTableScreen::CreateMenuInterface() { return new cMEKTableScreenMenuInterface(this); }

// Gives null when there is no component group, and also when the component with that id is of
// another type, so callers must test the result.
cButtonSetButton* cMEKTableScreen::GetButton(int id) const
{
    return m_ComponentGroup ? dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponent(id)) : nullptr;
}

void cMEKTableScreen::OnInitialize(Qv::LoadRepository& repository)
{
    // The order of creation matters here: the panel buttons come first, then the row collects the
    // buttons present in the group, and only then are the store and sign-in buttons made, which
    // therefore stay outside the row.
    cMenuScreen::OnInitialize(repository);
    const Qv::SharedPointer<cGUIQVMovie> movie = Clips::MovieOf(m_Screen);
    if (!movie || !m_ComponentGroup)
        return;
    // Builds a button on a movie node. An optional button whose node is absent gives null and is
    // not created; a required one is built without that check.
    auto make = [&](const char* path, int id, bool optional) -> cButtonSetButton* {
        if (optional && !movie->GetNode(Qv::PureString(path)))
            return nullptr;
        return new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString(path), id, -1.0f);
    };
    make("Root.ButtonPanel.Options", IdOptions, false);
    make("Root.ButtonPanel.Help", IdHelp, false);
    make("Root.ButtonPanel.Trophy", IdTrophy, true);
    make("Root.ButtonPanel.Leaderboards", IdLeaderboards, true);
    // The comparison is inclusive: 5.5 gets no dashboard button, 6.0 does.
    if (sPauseMenuPlatform::Get().systemVersion >= 6.0f)
        if (cButtonSetButton* dashboard = make("Root.ButtonPanel.Dashboard", IdDashboard, false))
            dashboard->m_ClickAfterSound = true;

    // Alignment and padding are read at this point, when the row is built, so the two registered
    // properties must have their values before it.
    GUI::cGUILayoutLinear* layout = GUI::cGUILayoutLinear::MakeOwnedRow(m_HAlign, m_Padding);
    m_ButtonArea = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.ButtonPanel.Area"),
                                               IdButtonArea, layout);
    // The row and its parameter go with the component.
    m_ButtonArea->m_Owned.Add(cObjectPtr(layout, layout->GetClass()));
    m_ButtonArea->m_Owned.Add(cObjectPtr(layout->m_Params, layout->m_Params->GetClass()));
    for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i)
        if (auto* button = dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponentByIndex(i)))
            layout->AddObject(&button->GetLayoutObject());

    // Made after the loop above on purpose: created earlier, this button would be laid out in the
    // panel's row.
    make("Root.Store", IdStore, true);
    m_GoogleSignInButton = make("Root.GoogleSignIn", IdSignIn, true);
    if (m_GoogleSignInButton)
        m_GoogleSignInButton->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    // Comes last so that every component made above is already in the group.
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cMEKTableScreen::SetupNodes()
{
    // The old binding is dropped before the movie is tested, so a screen without a movie ends up
    // with no panel animation rather than a stale one.
    cMenuScreen::SetupNodes();
    m_ButtonPanelAnim.Invalidate();
    const Qv::SharedPointer<cGUIQVMovie> movie = Clips::MovieOf(GetScreen());
    if (movie)
        m_ButtonPanelAnim.Set(movie, Qv::PureString("Root.ButtonPanel.Anim"));
}

void cMEKTableScreen::Activate(int param)
{
    // An entry activation returns to the default table even if another one was active. Any other
    // parameter keeps the active table unless it is -1, which means none is chosen.
    if (param == EntryActivation || gActiveTableID == -1)
        gActiveTableID = DefaultTable;
    // The board beside the menu shows the skin of the table this screen is
    // for: the carousel may have made another table active than the one
    // whose skin is in place.
    ActivateGUISkin(gActiveTableID);
    cMenuScreen::Activate(param);

    // These are the answers for a table that is not found: the id stays the active one and both
    // flags stay false. Resetting them first keeps values of the previous table from surviving the
    // early return.
    m_Activating = false;
    m_TableID = gActiveTableID;
    m_IsSkinnedTable = false;
    m_IsFreeTable = false;
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    if (!entry)
        return;
    // For a base table with an active skin, the skin takes over as the examined entry and its id
    // goes to m_TableID, so the free flag and the later state lookups describe the skin, not the
    // base table. Without an active skin the base entry itself is used.
    Qv::SharedPointer<cTableInfoBase> examined = entry;
    if (entry->IsBaseTable()) {
        m_IsSkinnedTable = true;
        m_SkinCaptionKey.format(Qv::PureString("%n_SELECT_SKIN"), Qv::PureString(entry->GetShortName()));
        if (Qv::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin()) {
            m_TableID = skin->contextId;
            examined = skin;
        }
    }
    m_IsFreeTable = examined->IsFreeTable();
}

int cMEKTableScreen::TableStateOf(const cTableInfoBase* entry)
{
    // Maps an entry's state to the number of the menu to show. State 3 gives 5 for a real group
    // and 4 otherwise, state 4 gives 3 or 2, state 5 gives 6, and state 6 gives 1 with an update
    // available and 0 without. A missing entry or any other state gives -1.
    if (!entry)
        return -1;
    switch (entry->state) {
    case 3:
        return entry->IsRealGroup() ? 5 : 4;
    case 4:
        return entry->IsRealGroup() ? 3 : 2;
    case 5:
        return 6;
    case 6:
        return entry->IsUpdateAvailable() ? 1 : 0;
    default:
        return -1;
    }
}

int cMEKTableScreen::GetTableState() const
{
    // Looks the entry up afresh by m_TableID, which may be a skin's id and so differ from
    // gActiveTableID. An entry that is no longer found yields -1.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID);
    return TableStateOf(entry.get());
}

bool cMEKTableScreen::CheckTableState()
{
    // Stores the new state as well as comparing it, so a given change is reported once; a second
    // call without a further change returns false.
    const int state = GetTableState();
    if (state == m_TableState)
        return false;
    m_TableState = state;
    return true;
}

void cMEKTableScreen::OnTableStateChanged()
{
    // During StartActivation the menu is requested straight from the menu host with the current
    // orientation; at other times the change goes through ActivateMenu. m_Activating alone makes
    // the choice, so it must be set before this call and cleared after it.
    if (m_Activating)
        GetMenuHost().ActivateMenu(m_TableState, GetOrientation());
    else
        ActivateMenu(m_TableState);
}

void cMEKTableScreen::OnTIHDataStampEvent()
{
    // Changes that arrive while the screen is opening or closing are ignored. The state is not
    // stored either, so the difference remains for the next event to find once the screen is
    // active.
    const GUI::cGUIScreen* screen = GetScreen();
    if (!screen || screen->GetState() != GUI::cGUIScreen::StateActive)
        return;
    if (CheckTableState())
        OnTableStateChanged();
}

void cMEKTableScreen::StartActivation()
{
    // The button layer and "Root.Anim" at the first frame of "in".
    PrepareActivation();
    cFacebookHandler::Get()->Start();
    // Forgets the state of the last visit and reads it anew. The result of the check is ignored
    // because the menu is set below in any case, even when the state is still -1.
    m_TableState = -1;
    CheckTableState();
    // Must come before the request below, or it could discard the menu just asked for.
    GetMenuHost().ClearPendingMenu();
    m_Activating = true;
    OnTableStateChanged();
    m_Activating = false;
    // Dropping an earlier registration first keeps the handler registered once, even if the screen
    // is activated again without having been closed.
    m_TablesChanged.Unregister();
    m_TablesChanged.Register(gTableInfoHolder.tablesChanged,
                             Qv::Delegate<void()>::create<&cMEKTableScreen::OnTIHDataStampEvent>(this));
    ClearFocus();
    TOVScreenClips::PlayClip(m_ButtonPanelAnim, "in");
    cTOVMainMenuRootScreenOpened(GetActivationParam()).Trigger();
}

bool cMEKTableScreen::OnActivate(float) { return !Clips::Playing(m_ButtonPanelAnim); }

void cMEKTableScreen::OnUpdate(float dt)
{
    cMenuScreen::OnUpdate(dt);
    // The button was created with its enabled flag cleared and is activated here on each update;
    // it is null when the movie has no such node.
    if (m_GoogleSignInButton)
        m_GoogleSignInButton->Activate();
}

void cMEKTableScreen::Deactivate(int param)
{
    // Detached before anything else, so a change in the table data cannot swap the menu while the
    // screen closes.
    m_TablesChanged.Unregister();
    cMenuScreen::Deactivate(param);
    m_Activating = false;
    TOVScreenClips::PlayClip(m_ButtonPanelAnim, "out");
}

bool cMEKTableScreen::OnDeactivate(float)
{
    // Closing waits for two things: the end of the panel's clip and the components finishing their
    // own processing. Without a component group only the clip counts.
    if (Clips::Playing(m_ButtonPanelAnim))
        return false;
    return !m_ComponentGroup || !m_ComponentGroup->IsProcessing();
}

void cMEKTableScreen::Deactivated()
{
    cTOVMainMenuRootScreenClosed(GetActivationParam()).Trigger();
    m_TablesChanged.Unregister();
    cMenuScreen::Deactivated();
    m_Activating = false;
    const GUI::cGUIScreen* screen = GetScreen();
    cGameGUIQVAnim* anim = TOVScreenClips::Player(m_ButtonPanelAnim);
    // Puts the panel back at the start of its animation, and only while the movie is still shown;
    // the screen, movie and player may each be absent by now.
    if (anim && screen && screen->GetMovie() && screen->GetMovie()->IsShown())
        anim->m_Iterator.setToAndApply(0.0f);
}

void cMEKTableScreen::TriggerActivationEvent() const
{
    const GUI::cGUIScreen* screen = GetScreen();
    cZoruzozOnEnterScreenWithTableNameEvent event(Qv::String(screen ? screen->GetName() : Qv::PureString()));
    event.Trigger();
}

void cMEKTableScreen::Forward(const char* screen)
{
    if (GUI::cGUIScreenCollection* collection = GetCollection())
        collection->NavForward(Qv::PureString(screen), 0, 0);
}

void cMEKTableScreen::SigninCB_Leaderboard(bool success)
{
    if (success)
        Forward("LBScreen");
}

void cMEKTableScreen::OnComponentEvent(int event, int id)
{
    // The base class sees every event first; this class acts only on event 0.
    cMenuScreen::OnComponentEvent(event, id);
    if (event != 0)
        return;
    switch (id) {
    case IdOptions:
        Forward("OptionsScreen");
        break;
    case IdTrophy:
        Forward("TrophyScreen");
        break;
    case IdLeaderboards:
        // A true result means the leaderboards can open at once. Otherwise SigninCB_Leaderboard
        // opens them later, and only if the sign-in succeeded, so both paths must lead to the same
        // screen.
        if (net.ForceSignInIfNeeded(Qv::Delegate<void(bool)>::create<&cMEKTableScreen::SigninCB_Leaderboard>(this)))
            Forward("LBScreen");
        break;
    case IdHelp:
        Forward("HelpScreen");
        break;
    case IdDashboard:
        gRankingSystem.OpenDashboard();
        cOpenDashboardMenuEvent::Trigger();
        break;
    case IdSocialPage:
        // An empty address (the default) opens nothing.
        if (!cKORTableCollectionScreen::GetSocialPageAddress().isEmpty())
            OpenCheckedLink(cKORTableCollectionScreen::GetSocialPageAddress(), "social page");
        break;
    case IdMicroBlog:
        if (!cKORTableCollectionScreen::GetMicroBlogAddress().isEmpty())
            OpenCheckedLink(cKORTableCollectionScreen::GetMicroBlogAddress(), "short-message page");
        break;
    case IdFeedback:
        // No pointer is kept, so this screen cannot query or cancel the process afterwards.
        new cSendFeedbackMailProcess();
        break;
    case IdStore:
        // The store itself needs no connection to show what it holds.
        Forward("KORStoreScreen");
        break;
    default:
        break;
    }
}

// The argument is ignored. The answer was worked out in the last Activate and does not follow
// later changes in the table data.
bool cMEKTableScreen::IsSkinnedTable(const Qv::PureString&) { return m_IsSkinnedTable; }
bool cMEKTableScreen::IsFreeTable(const Qv::PureString&) { return m_IsFreeTable; }

Qv::Ucs2 cMEKTableScreen::GetSkinSelectorCaption(const Qv::PureString&)
{
    // Gives an empty caption until the string table exists. The key is the one Activate last built
    // from a base table's short name.
    if (!StringTable::sInstance)
        return Qv::Ucs2();
    return StringTable::sInstance->getData(m_SkinCaptionKey.view());
}

void cMEKTableScreen::NavToSkinSelection(int) { Forward("SkinSelectorScreen"); }
void cMEKTableScreen::OpenAchiScreen(int) { Forward("TrophyScreen"); }

// ---------------------------------------------------------------------------
// cMEKPreGameTableSelectorScreen

RTI_DEFINE_CLASS(cMEKPreGameTableSelectorScreen)
void cMEKPreGameTableSelectorScreen::InitClass(cClassRTIBase* rti, cMEKPreGameTableSelectorScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
}

void cMEKPreGameTableSelectorScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    Qv::SharedPointer<cGUIQVMovie> movie = Clips::MovieOf(m_Screen);
    if (!movie || !m_ComponentGroup)
        return;
    // The node is tested before the switch is built. Without it the screen still opens, but has
    // nothing that can confirm a table.
    if (!movie->GetNode(Qv::PureString("Root.Window.TableSwitch"))) {
        GUI::log_gui.log_(Qv::LogWarning, "the table selector's movie has no \"Root.Window.TableSwitch\"");
        return;
    }
    auto* tableSwitch =
        new cSPTableSwitchComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.TableSwitch"), SwitchId);
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(tableSwitch->GetAutoNavNode());
}

void cMEKPreGameTableSelectorScreen::SetupNodes()
{
    TOVScreenClips::BindOptional(m_Anim, Clips::MovieOf(GetScreen()), "Root.Anim");
}

// Turns an activation parameter into a game type that can be started: -1, 1 and 5 all become 0,
// while 0, 2, 3 and 4 pass unchanged.
int cMEKPreGameTableSelectorScreen::GameTypeOf(int param)
{
    // Type 1 has no start of its own: it starts a single game as well.
    if (param < 0 || param >= 5 || param == 1)
        return 0;
    return param;
}

void cMEKPreGameTableSelectorScreen::StartActivation()
{
    // Kept raw here; GameTypeOf brings it into range only when a table is confirmed. In this movie
    // clip 0 opens the screen and clip 1 closes it.
    m_GameType = GetActivationParam();
    Clips::PlayClipIndex(m_Anim, 0);
}

bool cMEKPreGameTableSelectorScreen::OnActivate(float) { return !Clips::Playing(m_Anim); }

void cMEKPreGameTableSelectorScreen::Deactivate(int param)
{
    Clips::PlayClipIndex(m_Anim, 1);
    cDelayedActivationScreen::Deactivate(param);
}

bool cMEKPreGameTableSelectorScreen::OnDeactivate(float) { return !Clips::Playing(m_Anim); }

void cMEKPreGameTableSelectorScreen::OnComponentEvent(int event, int id)
{
    // Reacts only to a confirmation from the table switch itself.
    if (event != TableConfirmedEvent || id != SwitchId || !m_ComponentGroup)
        return;
    auto* tableSwitch = dynamic_cast<cSPTableSwitchComponent*>(m_ComponentGroup->GetComponent(SwitchId));
    // A selection of -1 means no table was picked, and the game then starts on the table already
    // active.
    if (tableSwitch && tableSwitch->GetSelectedTable() != -1)
        gActiveTableID = tableSwitch->GetSelectedTable();
    // Written back to the member; converting twice does no harm, since each result of GameTypeOf
    // maps to itself.
    m_GameType = GameTypeOf(m_GameType);
    cMEKStartGameBaseProcess::Create(gActiveTableID, m_GameType, false, false);
}

// ---------------------------------------------------------------------------
// MEKScreens::cMEKStartupScreen

namespace MEKScreens {

RTI_DEFINE_CLASS_NAMED(cMEKStartupScreen, "cMEKStartupScreen", tClassRTI)
void cMEKStartupScreen::InitClass(cClassRTIBase* rti, cMEKStartupScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
}

void cMEKStartupScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    Qv::SharedPointer<cGUIQVMovie> movie = Clips::MovieOf(m_Screen);
    if (!movie || !m_ComponentGroup)
        return;
    // Without this node the function leaves before the button is made, so m_DownloadNode is not
    // set here and OnActivate has to test it.
    if (!movie->GetNode(Qv::PureString("Root.Window.Download"))) {
        GUI::log_gui.log_(Qv::LogWarning, "the start-up screen's movie has no \"Root.Window.Download\"");
        return;
    }
    auto* button = new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.Download"),
                                            DownloadId, -1.0f, nullptr, true);
    m_Screen->AutoRegisterTouchableComponents(true);
    m_DownloadNode = button->GetAutoNavNode();
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(m_DownloadNode);
}

void cMEKStartupScreen::SetupNodes() { TOVScreenClips::BindOptional(m_Anim, Clips::MovieOf(GetScreen()), "Root.Anim"); }

void cMEKStartupScreen::StartActivation() { Clips::PlayClipIndex(m_Anim, 0); }

bool cMEKStartupScreen::OnActivate(float)
{
    // Navigation stays untouched until the opening clip has ended; focus and enabling come
    // together on the call that reports the screen as open.
    if (Clips::Playing(m_Anim))
        return false;
    // Download is the screen's one action: the keyboard player sees it
    // focused as soon as the screen stands, not only after a first key, and
    // ahead of the back button that the layout would otherwise pick.
    if (m_NavigationLayout) {
        if (m_DownloadNode)
            m_NavigationLayout->SetFocused(m_DownloadNode);
        m_NavigationLayout->Enable();
    }
    return true;
}

void cMEKStartupScreen::Deactivate(int param)
{
    // Closes by InvertClip from clip 0 to clip 1, unlike the selector screen, which starts clip 1
    // from its beginning. Both clips must exist; if either is missing no closing animation is
    // started and OnDeactivate has none to wait for.
    if (cGameGUIQVAnim* anim = TOVScreenClips::Player(m_Anim))
        if (TOVGUIHelpers::HasClip(anim, 0) && TOVGUIHelpers::HasClip(anim, 1))
            anim->InvertClip(0, 1);
    cDelayedActivationScreen::Deactivate(param);
}

bool cMEKStartupScreen::OnDeactivate(float) { return !Clips::Playing(m_Anim); }

void cMEKStartupScreen::OnComponentEvent(int event, int)
{
    // The process's own static flag blocks a second start, so repeated clicks on the button during
    // a running download process do nothing.
    if (event != 0 || cStartupPaidAppProcess::ONPROGRESS)
        return;
    // The counted pointer holds a reference to the process for as long as the screen keeps it; a
    // later start replaces it.
    m_StartupProcess = PlatformLib::PPtr<PlatformLib::Process>(new cStartupPaidAppProcess());
}

} // namespace MEKScreens
