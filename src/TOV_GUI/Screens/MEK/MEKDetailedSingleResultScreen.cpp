/*
 * Presents the result of a finished single game as a played sequence: score lines, the place
 * change on the board, then unlocked trophies. OnGameEnd hands in the finishing process and the
 * table, and StartActivation prepares the screen. OnUpdate waits until the process has finished,
 * fills the event queue once through SetupEvents, and runs it on each later update. An activation
 * without a new result restores the queue instead of rebuilding it. The social button, the board
 * and its message depend on the connection state and on m_ShareKind, so they are refreshed
 * whenever either changes.
 */
#include "TOV_GUI/Screens/MEK/MEKDetailedSingleResultScreen.h"

#include "Game/MEK/MEKGame.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/Facebook/FacebookPublishProcess.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "base/format.h"
#include "net.h"
#include "score_text.h"
#include "table_info.h"
#include "user_profile.h"

namespace {

using InfoPaneParts::HasNode;
using TOVGUIHelpers::NoScoreLimit;
using TOVGUIHelpers::Text;

using DetailedScreen = cMEKDetailedSingleResultScreen;

// Ties a component id to its movie node. The id also serves as the index into m_Labels, so it must
// stay below ComponentCount.
struct detailedSComponent {
    int id;
    const char* path;
};
// The labels the screen can use. OnInitialize skips paths the movie does not have, so a movie may
// leave out any of these nodes.
const detailedSComponent detailedKLabels[] = {
    {DetailedScreen::Score, "Root.ResultPanel.Panel.Score"},
    {DetailedScreen::DisabledMsg, "Root.ResultPanel.Panel.DisabledMsg"},
    {DetailedScreen::DisabledLB, "Root.ResultPanel.Panel.DisabledLB"},
    {DetailedScreen::SumScore, "Root.ResultPanel.Panel.SumScore"},
    {DetailedScreen::OtherTables, "Root.ResultPanel.Panel.OtherTables"},
    {DetailedScreen::OtherTablesScore, "Root.ResultPanel.Panel.OtherTablesScore"},
    {DetailedScreen::TableName, "Root.ResultPanel.Panel.TableName"},
    {DetailedScreen::TableTopScore, "Root.ResultPanel.Panel.TableTopScore"},
    {DetailedScreen::SuperScore, "Root.ResultPanel.Panel.SuperScore"},
    {DetailedScreen::SuperScoreScore, "Root.ResultPanel.Panel.SuperScoreScore"},
    {DetailedScreen::SuperScore2, "Root.ResultPanel.Panel.SuperScore2"},
    {DetailedScreen::SuperScore2Score, "Root.ResultPanel.Panel.SuperScore2Score"},
    {DetailedScreen::FriendsSuperScore, "Root.ResultPanel.Panel.FriendsSuperScore"},
    {DetailedScreen::FriendsSuperScoreScore, "Root.ResultPanel.Panel.FriendsSuperScoreScore"},
    {DetailedScreen::OwnedTables, "Root.ResultPanel.Panel.OwnedTables"},
    {DetailedScreen::OwnedTablesScore, "Root.ResultPanel.Panel.OwnedTablesScore"},
    {DetailedScreen::WizardScore, "Root.ResultPanel.Panel.WizardScore"},
    {DetailedScreen::WizardScoreScore, "Root.ResultPanel.Panel.WizardScoreScore"},
    {DetailedScreen::SuperScoreBoxText, "Root.ResultPanel.Panel.SuperScoreBoxText"},
    {DetailedScreen::DisabledWizardScore, "Root.ResultPanel.Panel.DisabledWizardScore"},
};
const char* const detailedKSocial = "Root.ResultPanel.Panel.Facebook";
const char* const detailedKList = "Root.ResultPanel.Panel.ListBox";

// Turns a sound slot into the sound that PlaySFX and the score events take; PlaySlot is given the
// slot itself.
int detailedSound(int slot) { return gGUISFX.GetSFX(slot); }

// Plays one clip by its number, once. Looping is switched off so that the clip can end: OnActivate
// and OnDeactivate wait until the animation no longer plays.
void detailedPlayClipNumber(const cGUIQVMovieNodeOwner& anim, int clip)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(anim);
    // With two clips, 0 and 1 are accepted while -1 and 2 leave the animation as it is. A movie
    // without the animation has no player and ends here too.
    if (!player || clip < 0 || clip >= player->m_Animation->m_clips.getCount())
        return;
    player->ActivateClip(clip);
    player->m_Loop = false;
    player->m_Playing = true;
}

// A negative context id belongs to no table, so it yields 0 and the profile is not asked.
Qv::s64 detailedStoredBest(int contextId)
{
    return contextId >= 0 ? static_cast<Qv::s64>(userProfile.tableNode(contextId).bestScore) : 0;
}

} // namespace

RTI_DEFINE_CLASS(cMEKDetailedSingleResultScreen)
void cMEKDetailedSingleResultScreen::InitClass(cClassRTIBase* rti, cMEKDetailedSingleResultScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // OnInitialize passes this value on to m_Description, so it has to be set before then to take
    // effect.
    rti->AddProperty(RTIProperty("ShowTop", RTI_MEMBER(p, m_ShowTop)));
}

cMEKDetailedSingleResultScreen::cMEKDetailedSingleResultScreen() : m_Description(new SingleResultLBDesc)
{
    // With this off, OnInitialize sets no default navigation node.
    m_UseAutoNav = false;
    m_UseBackButton = true;
    m_UseHomeButton = true;
}

cMEKDetailedSingleResultScreen::~cMEKDetailedSingleResultScreen()
{
    // Deactivated drops these handlers as well; doing it here covers a screen destroyed while
    // active, whose delegates would otherwise point at a dead object.
    m_SignInHandler.Unregister();
    m_FriendsHandler.Unregister();
    // The queue may still point at the trophies: it goes first.
    m_Events.ResetEvents(false);
    DropTrophies();
    m_TableIconTexture.Destroy();
}

// Call this before activating the screen with NewResult. The process may still be running at that
// point, since OnUpdate waits for it to finish.
void cMEKDetailedSingleResultScreen::OnGameEnd(cZoruzozFinishSingleGameProcess* process, TableInfo* table)
{
    m_Process = PlatformLib::PPtr<cZoruzozFinishSingleGameProcess>(process);
    m_Table = table;
    m_Events.ResetEvents(true);
}

// Until OnGameEnd names a table there is none: StartActivation then sets no icon and SetupEvents
// uses an empty table name.
void cMEKDetailedSingleResultScreen::OnPostInitialize()
{
    m_Table = nullptr;
    cDelayedActivationScreen::OnPostInitialize();
}

void cMEKDetailedSingleResultScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    // The old bindings are dropped before the early return, so without a movie no node keeps
    // pointing at a previous one.
    m_TableIcon.Invalidate();
    m_PanelAnim.Invalidate();
    m_ButtonsAnim.Invalidate();
    if (!m_Screen || !m_Screen->GetMovie())
        return;
    TOVScreenClips::BindOptional(m_TableIcon, m_Screen->GetMovie(), "Root.ResultPanel.Panel.TableIcon");
    TOVScreenClips::BindOptional(m_PanelAnim, m_Screen->GetMovie(), "Root.ResultPanel.Anim");
    TOVScreenClips::BindOptional(m_ButtonsAnim, m_Screen->GetMovie(), "Root.Buttons.Anim");
}

void cMEKDetailedSingleResultScreen::OnInitialize(Qv::LoadRepository&)
{
    m_Events.SetComponentGroup(m_ComponentGroup);
    m_Description->SetShowTop(m_ShowTop);
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    SetupNodes();
    // A label whose node is missing stays null in m_Labels. ShowText allows for that, so callers
    // need not check.
    for (const detailedSComponent& c : detailedKLabels)
        if (HasNode(movie, c.path))
            m_Labels[c.id] = new cSimpleLabelComponent(m_ComponentGroup, movie, Qv::PureString(c.path), c.id, true);
    if (HasNode(movie, "Root.Buttons.Restart"))
        m_Buttons[RestartButton] =
            new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Buttons.Restart"), RestartButton, -1.0f);
    if (HasNode(movie, "Root.Buttons.Home"))
        m_Buttons[HomeButton] =
            new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString("Root.Buttons.Home"), HomeButton, -1.0f);
    if (HasNode(movie, detailedKSocial))
        m_Social = new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString(detailedKSocial), SocialButton, -1.0f,
                                            nullptr, true);
    // The description created in the constructor acts as the list's handler, so filling it in
    // SetupLB supplies what the list shows.
    if (HasNode(movie, detailedKList))
        m_ListBox = new cGUIListBox(m_ComponentGroup, MEKResult::ListDescriptor(),
                                    cGUIListBox::HandlerPtr(m_Description.get()), movie, Qv::PureString(detailedKList), ListBox);
    if (m_UseAutoNav && m_NavigationLayout && m_Buttons[RestartButton])
        m_NavigationLayout->SetDefaultNode(&m_Buttons[RestartButton]->GetNavNode());
    m_Screen->AutoRegisterTouchableComponents(false);
    m_Events.SetComponentGroup(m_ComponentGroup);
}

// ---------------------------------------------------------------------------
// Texts

void cMEKDetailedSingleResultScreen::ShowText(int id, const Qv::PureUcs2& text, const char* key, bool selected)
{
    // Key and selection are stored even if the movie lacks the label, so GetLabelKey still tells
    // what was last asked for. An id outside 0 to ComponentCount - 1 is ignored before it can
    // index an array.
    if (id < 0 || id >= ComponentCount)
        return;
    m_Keys[id].set(Qv::PureString(key ? key : ""));
    m_Selected[id] = selected;
    if (cSimpleLabelComponent* label = m_Labels[id]) {
        label->SetText(text);
        // Empty text hides the node, which makes showing an empty text the way to clear a label.
        if (text.length() > 0)
            label->GetOwner().Show();
        else
            label->GetOwner().Hide();
        // The colour calls apply to text nodes only; other nodes are just shown or hidden.
        if (label->GetOwner().AsTextNode()) {
            if (selected)
                label->GetOwner().SetSelectionTextColor(false);
            else
                label->GetOwner().SetDefaultTextColor(false);
        }
    }
}

// A null key becomes an empty text, so ShowKey(id, nullptr) hides the label and clears its stored
// key.
void cMEKDetailedSingleResultScreen::ShowKey(int id, const char* key, bool selected)
{
    ShowText(id, key ? Text(key) : Qv::PureUcs2(), key, selected);
}

Qv::PureString cMEKDetailedSingleResultScreen::GetLabelKey(int id) const
{
    return id >= 0 && id < ComponentCount ? m_Keys[id].view() : Qv::PureString();
}

void cMEKDetailedSingleResultScreen::SetupRows()
{
    // StartActivation calls this possibly before the process has finished, or without one; the
    // score is then what the counter holds so far, or 0.
    const cZoruzozScoreCounter* c = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    // scoreText writes into this buffer, so the buffer has to live until the format call below has
    // used it.
    Qv::u16 units[64];
    Qv::StaticUcs2 scoreText(units, 64);
    getScoreString(c ? c->m_Score : 0, scoreText, NoScoreLimit);
    Qv::EmbeddedUcs2<256> score;
    score.format(Text("SR_SCORE"), Qv::PureUcs2(scoreText));
    ShowText(Score, score.view(), "SR_SCORE");
    const int reason = m_Process ? m_Process->GetLegalState() : 0;
    const int kind = m_Process ? m_Process->m_RecordKind : 0;
    // The message is highlighted only for legal state 0 with record kind 1. State 2 with kind 1,
    // for example, keeps the default colour.
    ShowKey(DisabledMsg, MEKResult::RecordKey(reason, kind), reason == 0 && kind == 1);
}

// Hides the box text by passing no key.
void cMEKDetailedSingleResultScreen::SetSuperScoreText() { ShowKey(SuperScoreBoxText, nullptr); }

// The missing connection is named before the missing sign-in, as signing in would not help
// offline. An online player without a valid wizard score gets no message.
void cMEKDetailedSingleResultScreen::SetWizardsScoreText()
{
    if (m_Process && m_Process->IsWizardScoreValid())
        ShowKey(DisabledWizardScore, nullptr);
    else if (!net.IsInternet())
        ShowKey(DisabledWizardScore, "SR_OFFLINE_TEAMFORCE");
    else if (!net.IsUserOnline())
        ShowKey(DisabledWizardScore, "SR_SIGN_IN_TEAMFORCE");
    else
        ShowKey(DisabledWizardScore, nullptr);
}

void cMEKDetailedSingleResultScreen::SetupText()
{
    // An empty board gives the reason in its place. For a signed-in player with internet the label
    // keeps what was shown before, such as the connect prompt from RefreshFacebookButton.
    if (m_Description->GetEntryCount() == 0) {
        if (!net.IsInternet())
            ShowKey(DisabledLB, "SR_OFFLINE_SCOREBOARD");
        else if (!net.IsUserOnline())
            ShowKey(DisabledLB, "SR_SIGN_IN_SCOREBOARD");
        ShowListNode();
        return;
    }
    // With entries on the board the message is needed only to invite a player who is not
    // connected.
    ShowKey(DisabledLB, MEKResult::IsSocialConnected() ? nullptr : "FACEBOOK_CONNECT_COMPETE");
    ShowListNode();
}

// ---------------------------------------------------------------------------
// The sequence

void cMEKDetailedSingleResultScreen::SetupEvents()
{
    // Runs once the process has finished, because the queued numbers are taken from its score
    // counter now. The order of the calls is the order of the lines.
    if (!m_Process)
        return;
    const cZoruzozScoreCounter& c = m_Process->GetScoreCounter();
    const int clap1 = detailedSound(cGUISFX::SRClap1);
    const int clap2 = detailedSound(cGUISFX::SRClap2);
    const Qv::PureUcs2 tableName = m_Table ? Qv::PureUcs2(m_Table->name) : Qv::PureUcs2();
    // The lines read as a sum, for example 40, + 60, = 100. Nothing is added up here: the first
    // number is the stored best from the profile and the others come from the counter, while the
    // signs are only shown.
    m_Events.AddScoreCountEvent(TableName, TableTopScore, tableName, 0, detailedStoredBest(m_Process->GetContextId()), clap2,
                                false, 0);
    m_Events.AddScoreCountEvent(OtherTables, OtherTablesScore, Text("SR_OTHERTABLES"), '+', c.m_OthersSum, clap2,
                                false, 0);
    // The -1 stands for no caption label: this line has a number only.
    m_Events.AddScoreCountEvent(-1, SumScore, Qv::PureUcs2(), '=', c.m_Total, clap2, false, 0);
    m_Events.AddScoreCountEvent(SuperScore, SuperScoreScore, Text("SR_YOURSUPERSCORE"), '=', c.m_TotalPublic, clap1,
                                true, 0);
    SetSuperScoreText();
    // The second calculation starts again from the super score, adds the friends' sum, multiplies
    // and ends in the wizard score. It is queued only if that score is valid.
    if (m_Process->IsWizardScoreValid()) {
        m_Events.AddScoreCountEvent(SuperScore2, SuperScore2Score, Text("SR_YOURSUPERSCORE"), 0, c.m_TotalPublic,
                                    clap2, false, 0);
        m_Events.AddScoreCountEvent(FriendsSuperScore, FriendsSuperScoreScore, Text("SR_FRIENDSSUPERSCORE"), '+',
                                    c.m_FriendsSum, clap2, false, 0);
        m_Events.AddScoreCountEvent(OwnedTables, OwnedTablesScore, Text("SR_MULTIPLIER"), '*', c.m_MultiplierSum,
                                    clap2, false, 0);
        m_Events.AddScoreCountEvent(WizardScore, WizardScoreScore, Text("YOURWIZARDSCORE"), '=', c.m_FriendsResult,
                                    clap1, true, 0);
    }
    SetWizardsScoreText();
    SetSuperScoreText();
    // Remembered separately because OnRestartTable releases the process, while PublishToFacebook
    // still needs the table.
    m_ShareTable = m_Process->GetContextId();
    SetupLB();
    QueueTrophies();
    // Sets m_ShareKind, which SetButtons reads, so OnUpdate calls SetButtons only after this
    // method.
    MEKResult::ShareOf(*m_Process, m_Table, m_ShareKind, m_ShareScore);
}

void cMEKDetailedSingleResultScreen::SetupLB()
{
    // The rows are read right after CheckBoards has filled the description. When it returns false
    // no place change is queued, but the text below is still updated.
    if (MEKResult::CheckBoards(*m_Description, m_Process.Get(), m_Table))
        m_Events.AddPlaceChangeEvent(m_Description.get(), m_ListBox, m_Description->GetOldRow(),
                                     m_Description->GetNewRow());
    SetupText();
}

// The queue refers to these objects without owning them, so it must no longer hold them when this
// is called.
void cMEKDetailedSingleResultScreen::DropTrophies()
{
    for (auto& trophy : m_Trophies)
        trophy.reset();
    m_TrophyCount = 0;
}

// The trophies are taken once per game, after the board: a later friends'
// refresh redraws the board but must neither queue them again nor free the
// events the queue still runs.
void cMEKDetailedSingleResultScreen::QueueTrophies()
{
    // StartActivation has reset the queue before a new result gets here, so the previous game's
    // trophies can go.
    DropTrophies();
    if (!m_Process)
        return;
    const auto* check = dynamic_cast<const cCheckMEKAchievements*>(
        m_Process->FindState(Qv::PureString("cCheckMEKAchievements")));
    // If the process has no such state, there are no trophies to show.
    if (!check)
        return;
    cMEKGame* game = cMEKGame::GetIfCreated();
    // Trophies beyond MaxTrophies get no event and are not removed from the game's checker either.
    for (int i = 0; i < check->GetUnlockedCount() && m_TrophyCount < MaxTrophies; ++i) {
        const int id = check->GetUnlocked(i);
        m_Trophies[m_TrophyCount] = std::make_unique<cRSAchiEvent>(id);
        m_Events.AddCustomEvent(*m_Trophies[m_TrophyCount]);
        ++m_TrophyCount;
        // Taken off the checker's list once its event is queued. If no game exists any more, the
        // trophy is still shown.
        if (game)
            game->GetAchiChecker().RemoveUnlockedAchi(id);
    }
}

// Connecting or disconnecting changes both the caption and whether the social button is offered,
// so the buttons are worked out again.
void cMEKDetailedSingleResultScreen::OnFBSigninStateChanged(int) { SetButtons(); }

void cMEKDetailedSingleResultScreen::OnFBFriendsChanged(int)
{
    // Only the board is rebuilt, not the whole sequence, so the score lines are not queued a
    // second time.
    SetupLB();
    if (m_Description->GetEntryCount() > 0 && m_ListBox)
        m_ListBox->Refresh();
}

// ---------------------------------------------------------------------------
// Buttons

void cMEKDetailedSingleResultScreen::RefreshFacebookButton()
{
    // Switches list, message and caption together between "connect" and "publish". The caption is
    // stored even if the movie has no social button.
    if (!MEKResult::IsSocialConnected()) {
        if (m_ComponentGroup)
            m_ComponentGroup->DeactivateComponent(ListBox, true);
        m_Description->Hide();
        m_ListHidden = true;
        ShowKey(DisabledLB, "FACEBOOK_CONNECT_COMPETE");
        m_SocialCaption.set(Qv::PureString("FACEBOOK_CONNECT"));
    } else {
        m_Description->Show();
        m_ListHidden = false;
        if (m_ComponentGroup)
            m_ComponentGroup->ActivateComponent(ListBox);
        ShowKey(DisabledLB, nullptr);
        m_SocialCaption.set(Qv::PureString("PUBLISH"));
    }
    if (m_Social)
        m_Social->SetCaption(m_SocialCaption.view());
    // Comes last because it reads m_ListHidden, which both branches have just set.
    ShowListNode();
}

// Both are needed: a connected player with an empty board sees no list, and neither does a player
// who is not connected.
bool cMEKDetailedSingleResultScreen::IsListShown() const { return !m_ListHidden && m_Description->GetEntryCount() > 0; }

// The list's rows stand only where there is a board to show: otherwise the
// board's message takes their place.
void cMEKDetailedSingleResultScreen::ShowListNode()
{
    if (!m_ListBox || !m_ListBox->GetOwner().IsValid())
        return;
    if (IsListShown())
        m_ListBox->GetOwner().Show();
    else
        m_ListBox->GetOwner().Hide();
}

void cMEKDetailedSingleResultScreen::SetButtons()
{
    // The social button is worth offering either to connect or to share. A connected player with
    // ShareNone has neither, so the button is deactivated, as happens after a successful publish.
    const bool pending = !MEKResult::IsSocialConnected() || m_ShareKind != MEKResult::ShareNone;
    if (net.IsUserOnline() && pending) {
        ActivateButtonLayer(m_OwnButtonSet);
        m_SocialOffered = true;
        if (m_ComponentGroup)
            m_ComponentGroup->ActivateComponent(SocialButton);
        RefreshFacebookButton();
        return;
    }
    ActivateButtonLayer();
    m_SocialOffered = false;
    m_SocialCaption.setLength(0);
    if (m_ComponentGroup)
        m_ComponentGroup->DeactivateComponent(SocialButton, true);
}

void cMEKDetailedSingleResultScreen::SetupRateUs()
{
    // The result is kept in m_RateUsOpened, and the box is created only if it is true. Its two
    // answers return through OnRateOK and OnRateLater.
    m_RateUsOpened = MEKResult::RateUsOpens(m_Process.Get(), GetActivationParam() == NewResult, false);
    if (!m_RateUsOpened)
        return;
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("RATEUS"), 0, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0,
                     cGUIMsgBoxProcess::Function::create<DetailedScreen, &DetailedScreen::OnRateOK>(this));
    box->AddFunction(Qv::PureString("LATER"), 1,
                     cGUIMsgBoxProcess::Function::create<DetailedScreen, &DetailedScreen::OnRateLater>(this));
}

void cMEKDetailedSingleResultScreen::OnRateOK(cGUIMsgBoxProcess*) { MEKResult::RateOK(m_Process.Get()); }

void cMEKDetailedSingleResultScreen::OnRateLater(cGUIMsgBoxProcess*) { MEKResult::RateLater(m_Process.Get()); }

// ---------------------------------------------------------------------------
// Flow

void cMEKDetailedSingleResultScreen::ReleaseTableIcon()
{
    // The plane refers to m_TableIconTexture, so it has to let go of the texture before the
    // texture is destroyed.
    if (cGUIQVPlaneNode* plane = m_TableIcon.IsValid() ? m_TableIcon.AsPlane() : nullptr)
        plane->SetTexture(nullptr);
    m_TableIconTexture.Destroy();
}

void cMEKDetailedSingleResultScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    // Both handlers are registered for the time the screen is active; Deactivated removes them.
    m_SignInHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                             Qv::Delegate<void(int)>::create<DetailedScreen, &DetailedScreen::OnFBSigninStateChanged>(this));
    m_FriendsHandler.Register(cFacebookFriendsHandler::Get().m_FriendsChangedEvent,
                              Qv::Delegate<void(int)>::create<DetailedScreen, &DetailedScreen::OnFBFriendsChanged>(this));
    // No touch is known yet, so releasing a touch that began before this activation cannot skip
    // the sequence.
    m_TouchId = -1;
    ReleaseTableIcon();
    if (m_Table) {
        // Both references hold the table's icon once loaded; the owned one
        // is the picture for a table the player has.
        Qv::Texture* icon = m_Table->iconsLoaded ? m_Table->iconUnlocked.get() : m_Table->icon.get();
        m_TableIconTexture.CreateRef(dynamic_cast<Qv::PlaneTexture*>(icon));
        if (cGUIQVPlaneNode* plane = m_TableIcon.IsValid() ? m_TableIcon.AsPlane() : nullptr)
            plane->SetTexture(&m_TableIconTexture);
    }
    SetupRows();
    SetSuperScoreText();
    // A new result forgets the last share and board and sets phase 0, which makes OnUpdate build
    // the sequence again. Otherwise the phase is kept and the queue restored, so returning from
    // another screen does not rebuild it.
    if (GetActivationParam() == NewResult) {
        m_ShareKind = MEKResult::ShareNone;
        m_Description->Reset();
        m_SetupPhase = 0;
        m_Events.ResetEvents(false);
    } else {
        m_Events.RestoreEvents();
        SetSuperScoreText();
    }
    // For a new result m_ShareKind is still ShareNone here, so at first only connecting can be
    // offered; OnUpdate repeats the call once the share is known.
    SetButtons();
    if (m_PanelAnim.IsValid())
        detailedPlayClipNumber(m_PanelAnim, 0);
    TOVScreenClips::PlayClip(m_ButtonsAnim, "in");
    SetupRateUs();
    // Runs after SetButtons because both may write the board's message, and the later one stands.
    SetupText();
}

// Returns true only when both the panel and the button animation have stopped.
bool cMEKDetailedSingleResultScreen::OnActivate(float)
{
    return !TOVScreenClips::IsPlaying(m_PanelAnim) && !TOVScreenClips::IsPlaying(m_ButtonsAnim);
}

void cMEKDetailedSingleResultScreen::PollProcesses()
{
    // A failed or unconnected login is dropped at once. A successful one is kept until the user
    // name has arrived, so it may be polled over several updates.
    if (m_LoginProcess && m_LoginProcess->GetState() == PlatformLib::eProcessState::Finished) {
        if (m_LoginProcess->GetErrorCode() != 0 || !m_LoginProcess->m_Connected ||
            cFacebookHandler::Get()->GetUserName().length() > 0)
            m_LoginProcess = PlatformLib::PPtr<cFacebookLoginResult>();
    }
    if (m_PublishProcess && m_PublishProcess->GetState() == PlatformLib::eProcessState::Finished) {
        // Only a successful publish clears the share, which withdraws the offer. After an error
        // m_ShareKind stays, so the player can try again.
        if (m_PublishProcess->GetErrorCode() == 0) {
            m_ShareKind = MEKResult::ShareNone;
            SetButtons();
        }
        m_PublishProcess = PlatformLib::PPtr<cFacebookPublishProcess>();
    }
}

void cMEKDetailedSingleResultScreen::OnUpdate(float)
{
    // Phase 0 lasts until the process has finished; until then neither the queue nor the login and
    // publish processes are looked at.
    if (m_SetupPhase == 0) {
        if (!m_Process || m_Process->GetState() != PlatformLib::eProcessState::Finished)
            return;
        // Moves on before the set-up so that it runs once per new result.
        m_SetupPhase = 1;
        SetupEvents();
        SetButtons();
        m_Events.StartProcessing();
    }
    m_Events.ProcessEvents();
    PollProcesses();
}

void cMEKDetailedSingleResultScreen::Deactivate(int param)
{
    // Kept for Deactivated, which takes no parameter but decides by it whether to write the
    // profile.
    m_DeactivationParam = param;
    cDelayedActivationScreen::Deactivate(param);
    // Clip 1 is the panel's way out, the counterpart of clip 0 in StartActivation.
    if (m_PanelAnim.IsValid())
        detailedPlayClipNumber(m_PanelAnim, 1);
    TOVScreenClips::PlayClip(m_ButtonsAnim, "out");
}

bool cMEKDetailedSingleResultScreen::OnDeactivate(float)
{
    return !TOVScreenClips::IsPlaying(m_PanelAnim) && !TOVScreenClips::IsPlaying(m_ButtonsAnim);
}

void cMEKDetailedSingleResultScreen::Deactivated()
{
    m_SignInHandler.Unregister();
    m_FriendsHandler.Unregister();
    // Only a deactivation with parameter 0 forces the profile to be written.
    if (m_DeactivationParam == 0)
        userProfile.forceWrite(true);
    ReleaseTableIcon();
    cDelayedActivationScreen::Deactivated();
}

bool cMEKDetailedSingleResultScreen::IsQueueRunning() const
{
    // With five events, indexes 0 to 4 count as running, while -1 and 5 do not.
    return m_Events.GetCurrentIndex() >= 0 && m_Events.GetCurrentIndex() < m_Events.GetEventCount();
}

void cMEKDetailedSingleResultScreen::SkipAll()
{
    gGUISFX.PlaySFX(detailedSound(cGUISFX::SRClap1));
    m_Events.SkipEvents();
}

void cMEKDetailedSingleResultScreen::OnRestartTable()
{
    // The process is released before OnResumeGame is asked, so m_Process is null afterwards even
    // if the restart does not go ahead.
    m_Process = PlatformLib::PPtr<cZoruzozFinishSingleGameProcess>();
    if (OnResumeGame())
        RestartTable(true);
}

void cMEKDetailedSingleResultScreen::OpenLeaderboards(bool withSound)
{
    // A true result means the board can be opened now. Otherwise SigninCB_Leaderboard opens it if
    // the sign-in succeeds, without the press sound.
    if (net.ForceSignInIfNeeded(Qv::Delegate<void(bool)>::create<DetailedScreen, &DetailedScreen::SigninCB_Leaderboard>(this))) {
        if (m_Collection)
            m_Collection->NavForward(Qv::PureString("LBScreen"), 0, 1);
        if (withSound)
            gGUISFX.PlaySlot(cGUISFX::Press);
    }
}

void cMEKDetailedSingleResultScreen::SigninCB_Leaderboard(bool signedIn)
{
    if (signedIn && m_Collection)
        m_Collection->NavForward(Qv::PureString("LBScreen"), 0, 1);
}

void cMEKDetailedSingleResultScreen::PublishToFacebook()
{
    if (m_ShareKind == MEKResult::ShareNone)
        return;
    m_PublishProcess = MEKResult::Publish(m_ShareKind, m_ShareTable, m_ShareScore, m_ShareTitle, m_ShareBody);
    // Publish may return no process. The previous best falls back to 0 when the game's process has
    // already been released.
    if (m_PublishProcess) {
        const Qv::s64 best = m_Process ? m_Process->GetScoreCounter().m_PreviousBest : 0;
        m_PublishProcess->SetParams(m_ShareScore, best, cMEKBoosterHandler::Get()->GetBoosterNum(0));
    }
}

// One button serves both steps: a press while not connected only starts the login, and sharing
// takes another press.
void cMEKDetailedSingleResultScreen::ConnectOrShare()
{
    if (!MEKResult::IsSocialConnected())
        m_LoginProcess = cFacebookHandler::Get()->Connect(false);
    else
        PublishToFacebook();
}

void cMEKDetailedSingleResultScreen::OnComponentEvent(int event, int id)
{
    // Only event 0 triggers an action; ids other than the three buttons, such as the list box, are
    // ignored.
    if (event != 0)
        return;
    switch (id) {
    case RestartButton:
        OnRestartTable();
        break;
    case SocialButton:
        ConnectOrShare();
        break;
    case HomeButton:
        ChangeToMainMenu();
        break;
    default:
        break;
    }
}

bool cMEKDetailedSingleResultScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != 0)
        return false;
    switch (event.m_Button) {
    case 0:
        // A confirm first skips a running sequence, then goes to the focused button, and restarts
        // the table only if neither took it. A press during the count therefore cannot start a new
        // game by accident.
        if (IsQueueRunning()) {
            SkipAll();
        } else if (m_NavigationLayout && m_NavigationLayout->OnButtonEvent(event)) {
            // The focused button takes its own confirm.
        } else {
            gGUISFX.PlaySlot(cGUISFX::Press);
            OnRestartTable();
        }
        return true;
    case 1:
    case 12:
        gGUISFX.PlaySlot(cGUISFX::Press);
        ChangeToMainMenu();
        return true;
    case 2:
        OpenLeaderboards(true);
        return true;
    case 3:
        // Unlike the social button, this one does not offer to connect when there is nothing to
        // share.
        if (m_ShareKind == MEKResult::ShareNone)
            return true;
        if (MEKResult::IsSocialConnected()) {
            PublishToFacebook();
            return false;
        }
        m_LoginProcess = cFacebookHandler::Get()->Connect(false);
        return true;
    default:
        return false;
    }
}

void cMEKDetailedSingleResultScreen::OnGestureEvent(GUI::sGestureData& event)
{
    if (event.m_Type == 0) {
        // Remembers which touch began here, for comparison with the later event.
        m_TouchId = static_cast<int>(event.m_TouchId);
        return;
    }
    // Only the touch recorded above can skip: after a start with id 3, a type 1 event with id 3
    // skips, but one with id 4 does not. For id 9 any later event type will do.
    if ((event.m_Type == 1 || event.m_TouchId == 9) && IsQueueRunning() &&
        static_cast<int>(event.m_TouchId) == m_TouchId)
        SkipAll();
}
