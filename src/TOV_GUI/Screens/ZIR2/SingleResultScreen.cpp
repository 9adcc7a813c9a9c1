/*
 * Runs the result screen after a single game: it shows the score, counts up the totals, presents
 * the friends' board and offers restart, leaderboards, sharing, home and a promotion. OnGameEnd
 * hands over the finishing process and the table, and StartActivation then either begins a new
 * result or restores the one shown before. OnUpdate waits for the process to finish, lets
 * SetupEvents queue the counts, choose the board and pick the story to share, and from then on
 * drives m_Events. m_StoryKind and m_Promotion decide which buttons are offered, so a change to
 * them has to be followed by a new button layout.
 */
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/FriendsLBData.h"
#include "Game/TOVGame.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Events/ScreenEvents.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/ZIR2/PublishToFBScreen.h"
#include "TOV_GUI/Screens/ZIR2/ResultActivation.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "applet.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/syserror.h"
#include "bundle_definition.h"
#include "cross_promotion.h"
#include "net.h"
#include "platform_glue.h"
#include "score_text.h"
#include "table_info.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

using TOVGUIHelpers::NoScoreLimit;
constexpr int CountSteps = 30;

// Indexed by component ID, so the order must follow the IDs. A null entry marks a component that
// is not a plain label, such as the list box or a button.
const char* const kLabelPaths[cSingleResultScreen::ComponentCount] = {
    "Root.Panel.Score", "Root.Panel.DisabledMsg", "Root.Panel.TableName", "Root.Panel.TableTopScore",
    "Root.Panel.SumScore", "Root.Panel.OtherTables", "Root.Panel.OtherTablesScore", "Root.Panel.SuperScore",
    "Root.Panel.SuperScoreScore", "Root.Panel.SuperScore2", "Root.Panel.SuperScore2Score",
    "Root.Panel.FriendsSuperScore", "Root.Panel.FriendsSuperScoreScore", "Root.Panel.OwnedTables",
    "Root.Panel.OwnedTablesScore", "Root.Panel.WizardScore", "Root.Panel.WizardScoreScore",
    "Root.Panel.ListBox.Title", nullptr, "Root.Panel.SuperScoreBoxText", "Root.Panel.DisabledWizardScore",
    "Root.Panel.DisabledLB", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

using InfoPaneParts::HasNode;
using TOVGUIHelpers::Text;

int Sound(int slot) { return gGUISFX.GetSFX(slot); }

} // namespace

RTI_DEFINE_CLASS(cSingleResultScreen)
void cSingleResultScreen::InitClass(cClassRTIBase* rti, cSingleResultScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // Makes the number of top rows settable from outside as "ShowTop"; OnInitialize passes it on
    // to the list's description.
    rti->AddProperty(RTIProperty("ShowTop", RTI_MEMBER(p, m_ShowTop)));
}

cSingleResultScreen::cSingleResultScreen() : m_Description(new SingleResultLBDesc)
{
    // No television here: keys and touch, the focus only when configured.
    m_UseAutoNav = gApplet.IsTVDevice();
}

cSingleResultScreen::~cSingleResultScreen()
{
    // Both handlers call back into this object, so they are taken off before its members go.
    m_RemoteDataHandler.Unregister();
    m_BundleHandler.Unregister();
    m_TableIcon.Destroy();
    m_PromotionIcon.Destroy();
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
}

cSingleResultScreenInterface* cSingleResultScreen::InterfaceOf(GUI::cGUIScreenHandler* handler)
{
    // The cast gives null both for a null handler and for a screen of another kind, so callers
    // need one check only.
    auto* screen = dynamic_cast<cSingleResultScreenOwner*>(handler);
    return screen ? &screen->GetResultInterface() : nullptr;
}

void cSingleResultScreen::OnGameEnd(cZoruzozFinishSingleGameProcess* process, TableInfo* table)
{
    // Keeps the process for the whole visit: its score counter feeds the labels, the counts, the
    // board and the story. The events of the last result are dropped here, but the new ones are
    // built only after StartActivation has seen NewResult.
    m_Process = PlatformLib::PPtr<cZoruzozFinishSingleGameProcess>(process);
    m_Table = table;
    m_Events.ResetEvents(false);
}

void cSingleResultScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    // Cleared before the movie is checked, so no node of an earlier movie is left when there is
    // none now.
    m_Icon.Invalidate();
    m_Anim.Invalidate();
    if (!m_Screen || !m_Screen->GetMovie())
        return;
    TOVScreenClips::BindOptional(m_Icon, m_Screen->GetMovie(), "Root.Panel.Icon");
    TOVScreenClips::BindOptional(m_Anim, m_Screen->GetMovie(), "Root.Anim");
}

void cSingleResultScreen::OnInitialize(Qv::LoadRepository&)
{
    m_Events.SetComponentGroup(m_ComponentGroup);
    // Set before the list box is made, because the description uses it to split the rows into the
    // top and the player's surroundings.
    m_Description->SetShowTop(m_ShowTop);
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    SetupNodes();
    for (int id = 0; id < ComponentCount; ++id) {
        // A label missing from the movie leaves a null slot, and ShowText still records its text.
        if (kLabelPaths[id] && HasNode(movie, kLabelPaths[id]))
            m_Labels[id] = new cSimpleLabelComponent(m_ComponentGroup, movie, Qv::PureString(kLabelPaths[id]), id,
                                                     false);
    }
    if (HasNode(movie, "Root.Panel.ListBox")) {
        cGUIListBox::sDescriptor list;
        list.m_ConfirmButton = 0;
        list.m_PrevButton = 7;
        list.m_NextButton = 4;
        list.m_Wrap = false;
        list.m_Animated = false;
        list.m_HighlightOnlyWhenFocused = true;
        list.m_NoHighlight = false;
        list.m_UpperScrollThreshold = 2.0f;
        list.m_LowerScrollThreshold = -1.0f;
        m_ListBox = new cGUIListBox(m_ComponentGroup, list, cGUIListBox::HandlerPtr(m_Description.get()), movie,
                                    Qv::PureString("Root.Panel.ListBox"), ListBox);
    }
    struct Button {
        int id;
        const char* path;
        float delay;
        bool optional;
    } const buttons[] = {{RestartButton, "Root.Restart", 0.05f, false},
                         {LeaderboardsButton, "Root.Leaderboards", 0.1f, false},
                         {FacebookButton, "Root.Facebook", 0.2f, true},
                         {HomeButton, "Root.Home", 0.15f, false},
                         {PromotionButton, "Root.CrossPromotion", 0.0f, true}};
    for (const Button& b : buttons) {
        // A button missing from the movie leaves a null slot, which the layout and the promotion
        // code test for.
        if (HasNode(movie, b.path))
            m_Buttons[b.id] = new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString(b.path), b.id, b.delay);
    }
    // Starts without the enabled flag, as no promotion is known yet; UpdatePromotionButton
    // activates the component when it finds one.
    if (m_Buttons[PromotionButton])
        m_Buttons[PromotionButton]->m_Flags &= ~GUI::cGUIComponent::FlagEnabled;
    // Comes after the buttons are made, since the layout collects their layout objects at once.
    if (HasNode(movie, "Root.Area"))
        MakeAreaLayout(movie);
    m_Screen->AutoRegisterTouchableComponents(false);
    if (m_UseAutoNav && m_NavigationLayout && m_Buttons[RestartButton])
        m_NavigationLayout->SetDefaultNode(&m_Buttons[RestartButton]->GetNavNode());
}

// The buttons but home in one row across "Root.Area": a button put away
// (leaderboards offline, no share, no promotion) leaves no gap.
void cSingleResultScreen::MakeAreaLayout(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    // Releases the row of an earlier call before the pointer is replaced.
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
    m_Layout = GUI::cGUILayoutLinear::MakeOwnedRow(GUI::cGUILayoutLinear::eAlign_Start, 5);
    m_AreaLayout = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.Area"), AreaLayout,
                                               m_Layout);
    m_AreaLayout->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    LayOutButtons();
}

// The answer depends on the sign-in state, the story and the promotion, so LayOutButtons has to
// run again after one of them changes. Home falls under the default because it stands outside the
// row.
bool cSingleResultScreen::IsButtonOffered(int id) const
{
    switch (id) {
    case RestartButton:
        return true;
    case LeaderboardsButton:
        return IsOnline();
    case FacebookButton:
        return m_StoryKind != StoryNone;
    case PromotionButton:
        return static_cast<bool>(m_Promotion);
    default:
        return false;
    }
}

void cSingleResultScreen::LayOutButtons()
{
    if (!m_Layout || !m_AreaLayout)
        return;
    // The row is filled from scratch, otherwise a second call would add the same buttons again.
    // Buttons are placed in the order of their IDs.
    m_Layout->m_Objects.removeAll();
    for (int id = 0; id < ComponentCount; ++id)
        if (m_Buttons[id] && id != HomeButton && IsButtonOffered(id))
            m_Layout->AddObject(&m_Buttons[id]->GetLayoutObject());
    m_AreaLayout->UpdateLayout();
}

void cSingleResultScreen::OnPostInitialize()
{
    cDelayedActivationScreen::OnPostInitialize();
    // No table is known until OnGameEnd, so code that reads m_Table has to allow for null.
    m_Table = nullptr;
}

// ---------------------------------------------------------------------------
// Labels

void cSingleResultScreen::ShowText(int id, const Qv::PureUcs2& text, bool selected)
{
    if (id < 0 || id >= ComponentCount)
        return;
    // Plain text has no key. ShowKey stores its key after this call for that reason.
    m_Keys[id].setLength(0);
    // Text and colour state are recorded even when the movie has no such label, so GetShownText
    // answers either way.
    m_Texts[id] = text;
    m_Selected[id] = selected;
    if (cSimpleLabelComponent* label = m_Labels[id]) {
        label->SetText(text);
        // An empty text hides the node instead of leaving an empty label on screen.
        if (text.length() > 0)
            label->GetOwner().Show();
        else
            label->GetOwner().Hide();
        if (label->GetOwner().AsTextNode()) {
            if (selected)
                label->GetOwner().SetSelectionTextColor(false);
            else
                label->GetOwner().SetDefaultTextColor(false);
        }
    }
}

void cSingleResultScreen::ShowKey(int id, const char* key, bool selected)
{
    // Must come first, as ShowText empties the stored key.
    ShowText(id, Text(key), selected);
    if (id >= 0 && id < ComponentCount)
        m_Keys[id].set(Qv::PureString(key));
}

Qv::PureString cSingleResultScreen::GetShownKey(int id) const
{
    return id >= 0 && id < ComponentCount ? m_Keys[id].view() : Qv::PureString();
}

Qv::PureUcs2 cSingleResultScreen::GetShownText(int id) const
{
    return id >= 0 && id < ComponentCount ? Qv::PureUcs2(m_Texts[id]) : Qv::PureUcs2();
}

// ---------------------------------------------------------------------------
// The result

bool cSingleResultScreen::IsLegal() const { return m_Process && m_Process->GetLegalState() == 0; }

bool cSingleResultScreen::IsOnline() const { return net.IsUserOnline(); }

void cSingleResultScreen::SetHighscoreText()
{
    if (!m_Process) {
        Clear(DisabledMsg);
        return;
    }
    switch (m_Process->GetLegalState()) {
    case 0: {
        static const char* const keys[] = {"GAMEOVER_ALLTIMERECORD", "GAMEOVER_WEEKLYRECORD",
                                           "GAMEOVER_TOURNAMENTRECORD"};
        const int kind = m_Process->m_RecordKind;
        // Kinds 1 to 3 map to the keys by kind - 1, so 2 gives the weekly record; other values
        // show no message.
        if (kind >= 1 && kind <= 3)
            ShowKey(DisabledMsg, keys[kind - 1], true);
        else
            Clear(DisabledMsg);
        break;
    }
    case 1:
        ShowKey(DisabledMsg, "GAMEOVER_SLOW_KEY");
        break;
    case 2:
        ShowKey(DisabledMsg, "GAMEOVER_NOT_DEFAULT");
        break;
    default:
        // A state the table should not give: no message, counted as not legal.
        GUI::log_gui.log_(Qv::LogWarning, "ResultScreen: legal state %n unknown, the game counts as not legal",
                          Qv::fs32(m_Process->GetLegalState()));
        Clear(DisabledMsg);
        break;
    }
}

void cSingleResultScreen::SetWizardsScoreText()
{
    // The reasons are tried from the most basic one on: no internet, not signed in, then a
    // restricted account. A player without internet is thus told about the connection and not
    // asked to sign in.
    if (m_Process && m_Process->IsWizardScoreValid())
        Clear(DisabledWizardScore);
    else if (!net.IsInternet())
        ShowKey(DisabledWizardScore, "SR_OFFLINE_TEAMFORCE");
    else if (!IsOnline())
        ShowKey(DisabledWizardScore, "SR_SIGN_IN_TEAMFORCE");
    else if (GetOnlineServices().IsGameServerUserRestricted())
        ShowKey(DisabledWizardScore, "SYS_ONLINE_PARENT");
    else
        Clear(DisabledWizardScore);
}

void cSingleResultScreen::SetSuperScoreText() { Clear(SuperScoreBoxText); }

void cSingleResultScreen::SetLBText()
{
    // Reads the board the description ended up with, so this has to run after CheckLB or
    // SetScoreboard.
    const int board = m_Description->GetBoard();
    if (board == SingleResultLBDesc::SuperScoreBoard) {
        ShowKey(ListBoxTitle, "LBMODEARCADE");
        Clear(DisabledLB);
    } else {
        Qv::EmbeddedUcs2<TitleCapacity> title;
        // Without a table the title is formatted with an empty name.
        title.format(Text("SR_ALLTIMETITLE"), m_Table ? Qv::PureUcs2(m_Table->name) : Qv::PureUcs2());
        ShowText(ListBoxTitle, title.view());
        // Board -1 means that no data were found; the message below gives the reason where one is
        // known.
        if (board == -1) {
            if (net.IsInternet() && IsOnline()) {
                if (GetOnlineServices().IsGameServerUserRestricted())
                    ShowKey(DisabledLB, "SYS_ONLINE_PARENT");
                else
                    Clear(DisabledLB);
            } else if (net.IsInternet()) {
                ShowKey(DisabledLB, "SR_SIGN_IN_SCOREBOARD");
            } else {
                ShowKey(DisabledLB, "SR_SIGN_IN_TEAMFORCE");
            }
        } else {
            Clear(DisabledLB);
        }
    }
    // Comes last so that it replaces the choice above: the board has data but no entry was listed,
    // for example because the first score is 0.
    if (board != -1 && m_Description->GetEntryCount() == 0)
        ShowKey(DisabledLB, "LBNOTRANKEDYET");
}

void cSingleResultScreen::SetupLB()
{
    const int allTime = m_Table ? m_Table->leaderboardIdAllTime : -1;
    // A game that is not legal, or a profile that failed to load properly, gets the plain board
    // without a climb.
    if (IsLegal() && !userProfile.hasCorruptLoad()) {
        const cZoruzozScoreCounter& c = m_Process->GetScoreCounter();
        // Empties the list first, because CheckLB would otherwise keep the entries it finds when
        // there is no climb.
        m_Description->Reset();
        // The table's own board has priority. If it has no data or shows no climb, the super-score
        // board is tried; it replaces the table's list only when the player climbs there or when
        // the list is still empty.
        if (!m_Description->CheckLB(allTime, c.m_PreviousBest, c.m_Score) || !m_Description->IsPlaceChangePending())
            m_Description->CheckLB(SingleResultLBDesc::SuperScoreBoard, c.m_PreviousTotalPublic, c.m_TotalPublic);
    } else {
        m_Description->SetScoreboard(allTime);
    }
    // Needs the final board and entry count, so it follows both checks.
    SetLBText();
    // SetupEvents has added the score counts before this call, so the climb is queued after them.
    if (m_Description->IsPlaceChangePending())
        m_Events.AddPlaceChangeEvent(m_Description.get(), m_ListBox, 0, 0);
}

// Tells whether the new value puts the player first among friends, for the story to share. The new
// value comes before the old one here, the reverse of CheckLB.
bool cSingleResultScreen::CheckNewPosOnLB(int board, Qv::s64 newValue, Qv::s64 oldValue)
{
    if (oldValue >= newValue)
        return false;
    const Qv::SharedPointer<FriendsLBNode> node = FriendsLB::GetLBData(board, -1.0f);
    const FriendsLBData* data = node ? node->m_Data.get() : nullptr;
    // With fewer than two entries there is nobody to overtake, and the comparison with the second
    // entry below needs both.
    if (!data || data->m_Count < 2)
        return false;
    const int own = data->m_OwnIndex;
    // The player is absent, or the cached entry does not hold the new value yet. The first entry
    // is then the score to beat.
    if (own < 0 || own >= data->m_Count || (own != 0 && data->m_Entries[own].m_Score != newValue))
        return newValue > data->m_Entries[0].m_Score;
    if (own == 0) {
        // The cache still holds the old value at the top, so the player was first before this game
        // and has gained no place.
        if (data->m_Entries[0].m_Score == oldValue)
            return false;
        // The player leads with another value than the old one; the lead is new only if the old
        // value was below the second entry. With 700 in second place, an old value of 650 counts
        // and 800 does not.
        return oldValue < data->m_Entries[1].m_Score;
    }
    // Not first, already holding the new value: moved up only when it is
    // above the first.
    return newValue > data->m_Entries[0].m_Score;
}

void cSingleResultScreen::SetFacebookStoryboard()
{
    if (!IsLegal())
        return;
    const cZoruzozScoreCounter& c = m_Process->GetScoreCounter();
    // The first match wins: an all-time record, then first on the super-score board, then first on
    // the table. If none applies, the story SetupEvents chose stays, which is a personal best or
    // none.
    if (m_Process->m_AllTimeRecord == 1) {
        m_StoryKind = StoryRecord;
        m_StoryValue = c.m_Score;
    } else if (CheckNewPosOnLB(SingleResultLBDesc::SuperScoreBoard, c.m_TotalPublic, c.m_PreviousTotalPublic)) {
        m_StoryKind = StoryFirstOnSuperScore;
        // Converted to the value that is shown, as the list does for its super-score rows; a table
        // score needs no conversion.
        m_StoryValue = cZoruzozSuperScore(c.m_TotalPublic).GetPublicValue();
    } else if (CheckNewPosOnLB(m_Table ? m_Table->leaderboardIdAllTime : -1, c.m_Score, c.m_PreviousBest)) {
        m_StoryKind = StoryFirstOnTable;
        m_StoryValue = c.m_Score;
    }
}

void cSingleResultScreen::SetupEvents()
{
    if (!m_Process)
        return;
    const cZoruzozScoreCounter& c = m_Process->GetScoreCounter();
    m_StoryTable = m_Process->GetContextId();
    // The weakest story, set first so that SetFacebookStoryboard at the end can replace it with a
    // stronger one.
    if (c.m_PreviousBest < c.m_Score && IsLegal()) {
        m_StoryKind = StoryBest;
        m_StoryValue = c.m_Score;
    }
    // A game that is not legal does not raise the best. With a previous best of 500 and a score of
    // 800 this gives 800 for a legal game and 500 otherwise.
    const Qv::s64 tableBest = c.m_PreviousBest > c.m_Score || !IsLegal() ? c.m_PreviousBest : c.m_Score;
    // A multiplier of 0 counts as 1, so the table's part does not vanish. A best of 800 with
    // multiplier 2 and 2000 from the other tables gives 3600.
    const Qv::s64 sum = tableBest * (c.m_Multiplier ? c.m_Multiplier : 1) + c.m_OthersSum;
    const int clap2 = Sound(cGUISFX::SRClap2);
    const int clap1 = Sound(cGUISFX::SRClap1);
    // The events are added in the order of the sum on screen: this table, the other tables, their
    // total, then the super score. The character argument is the sign of that line, and 0 stands
    // for none.
    m_Events.AddScoreCountEvent(TableName, TableTopScore, m_Table ? Qv::PureUcs2(m_Table->name) : Qv::PureUcs2(), 0,
                                tableBest, clap2, false, 0);
    m_Events.AddScoreCountEvent(OtherTables, OtherTablesScore, Text("SR_OTHERTABLES"), '+', c.m_OthersSum, clap2,
                                false, 0);
    // The label ID -1 marks a line without a caption of its own; only the number is counted.
    m_Events.AddScoreCountEvent(-1, SumScore, Qv::PureUcs2(), '=', sum, clap2, false, 0);
    m_Events.AddScoreCountEvent(SuperScore, SuperScoreScore, Text("SR_YOURSUPERSCORE"), '=', c.m_TotalPublic, clap1,
                                true, 0);
    // These lines are added only for a valid score; otherwise SetWizardsScoreText below may
    // explain why they are absent.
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
    SetSuperScoreText();
    SetWizardsScoreText();
    // Runs after the counts so that the climb is queued behind them.
    SetupLB();
    SetFacebookStoryboard();
}

int cSingleResultScreen::RatePromptFor(Qv::s64 oldCount, Qv::s64 newCount)
{
    // Asks only on the step from 9, 29, 49 or 69. The upper limit keeps the value 100, which
    // OnRateOK stores, from asking again.
    if (newCount > 99 || (oldCount != 9 && oldCount != 29 && oldCount != 49 && oldCount != 69))
        return RateNone;
    // Steps to 10, 30 and 50 offer "later"; the step to 70 is the last one and offers "never"
    // instead.
    return newCount <= 69 ? RateLater : RateNever;
}

void cSingleResultScreen::SetButtons()
{
    if (m_StoryKind == StoryNone) {
        ActivateButtonLayer();
        if (m_ComponentGroup)
            m_ComponentGroup->DeactivateComponent(FacebookButton, true);
    } else {
        // With a story the second button set is used if it has buttons, otherwise the normal set
        // serves both cases.
        ActivateButtonLayer(m_SecondButtonSet.m_Count > 0 ? m_SecondButtonSet : m_ButtonSet);
        if (m_ComponentGroup)
            m_ComponentGroup->ActivateComponent(FacebookButton);
    }
    // Follows the activation of the layer, so that the leaderboards button is put away again when
    // offline.
    if (!IsOnline() && m_ComponentGroup)
        m_ComponentGroup->DeactivateComponent(LeaderboardsButton, true);
    // Last, so that the row closes the gaps of the buttons just put away.
    LayOutButtons();
}

void cSingleResultScreen::UpdatePromotionButton()
{
    cButtonSetButton* button = m_Buttons[PromotionButton];
    if (!button)
        return;
    // An expired promotion is dropped first, which lets the search below look for another one.
    if (m_Promotion && !m_Promotion->IsAvailable())
        DropPromotion();
    // A promotion still available is kept; s_FindPromotion, when set, takes the place of the
    // manager's search.
    if (!m_Promotion)
        m_Promotion = s_FindPromotion ? s_FindPromotion() : cCrossPromotionManager::Get()->FindActivePromotion();
    if (!m_Promotion) {
        if (m_ComponentGroup)
            m_ComponentGroup->DeactivateComponent(PromotionButton, true);
        // The row is laid out here too, since a promotion may have been dropped just above.
        LayOutButtons();
        return;
    }
    // The texture is created before the icon node is pointed at it.
    m_PromotionIcon.Create(m_Promotion->GetTexture());
    if (cGUIQVPlaneNode* icon = button->m_Icon.AsPlane())
        icon->SetTexture(&m_PromotionIcon);
    if (m_ComponentGroup)
        m_ComponentGroup->ActivateComponent(PromotionButton);
    const Qv::PureUcs2 text = m_Promotion->GetText();
    Qv::Ucs2 caption;
    caption.set(text.units(), text.length());
    button->SetText(caption);
    LayOutButtons();
    // Reported once the icon, the caption and the place in the row are ready.
    m_Promotion->OnActivated();
}

void cSingleResultScreen::DropPromotion()
{
    if (cButtonSetButton* button = m_Buttons[PromotionButton])
        if (cGUIQVPlaneNode* icon = button->m_Icon.AsPlane())
            icon->SetTexture(nullptr);
    m_PromotionIcon.Destroy();
    m_Promotion = Qv::SharedPointer<cCrossPromotionBase>();
}

void cSingleResultScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    // Forgets an earlier touch, so a finger already down when the screen comes up cannot skip the
    // counts.
    m_TouchId = -1;
    // Relies on the count labels having consecutive IDs from TableName to WizardScoreScore; a
    // label added between them is cleared as well.
    for (int id = TableName; id <= WizardScoreScore; ++id)
        Clear(id);
    Qv::u16 units[64];
    Qv::StaticUcs2 score(units, 64);
    getScoreString(m_Process ? m_Process->GetScoreCounter().m_Score : 0, score, NoScoreLimit);
    Qv::EmbeddedUcs2<256> scoreText;
    scoreText.format(Text("SR_SCORE"), Qv::PureUcs2(score));
    // Without a process the score label stays empty and does not show 0.
    ShowText(ScoreLabel, m_Process ? scoreText.view() : Qv::PureUcs2());
    SetHighscoreText();
    SetSuperScoreText();
    // NewResult starts over; with another parameter the earlier result is shown again and its
    // finished counts are restored, not replayed.
    const bool fresh = GetActivationParam() == NewResult;
    if (fresh) {
        m_StoryKind = StoryNone;
        m_Description->Reset();
        m_Events.ResetEvents(false);
        // Makes OnUpdate build the events once the process has finished.
        m_SetupDone = 0;
        if (!m_Process)
            GUI::log_gui.log_(Qv::LogWarning, "ResultScreen: shown without a finished game, nothing to count");
    } else {
        m_Events.RestoreEvents();
        SetWizardsScoreText();
        SetLBText();
        SetSuperScoreText();
    }
    // For a new result no story is chosen yet, so the share button is away for now; OnUpdate calls
    // this again after SetupEvents.
    SetButtons();
    TOVScreenClips::PlayClip(m_Anim, "in");
    // Counted only for a new result with a finished game, so coming back from another screen does
    // not bring the rating question closer.
    if (fresh && m_Process && !gApplet.IsTVDevice()) {
        Qv::u64& counter = userProfile.m_AA.m_Values.rateUsState;
        const Qv::s64 before = static_cast<Qv::s64>(counter);
        // The count is raised and saved before the box opens, so the same step does not ask twice
        // even if the box is left unanswered.
        counter = static_cast<Qv::u64>(before + 1);
        userProfile.write();
        const int prompt = RatePromptFor(before, before + 1);
        if (prompt != RateNone) {
            const cZoruzozScoreCounter& c = m_Process->GetScoreCounter();
            cRateUsPopupEvent(c.m_Score, c.m_PreviousBest).Trigger();
            auto* box = new cGUIMsgBoxProcess(Qv::PureString("RATEUS"), 0, 1, 0);
            box->AddFunction(Qv::PureString("MBOK"), 0,
                             cGUIMsgBoxProcess::Function::create<cSingleResultScreen, &cSingleResultScreen::OnRateOK>(this));
            // The second answer depends on the step: "later" while more questions can follow,
            // "never" at the last one.
            if (prompt == RateLater)
                box->AddFunction(Qv::PureString("LATER"), 1,
                                 cGUIMsgBoxProcess::Function::create<cSingleResultScreen, &cSingleResultScreen::OnRateLater>(this));
            else
                box->AddFunction(Qv::PureString("NEVER"), 1,
                                 cGUIMsgBoxProcess::Function::create<cSingleResultScreen, &cSingleResultScreen::OnRateNever>(this));
        }
    }
    // Both handlers are registered on every activation and taken off in Deactivated; the two have
    // to stay paired.
    m_RemoteDataHandler.Register(
        gVOZHandler.m_DataChanged,
        Qv::Delegate<void()>::create<cSingleResultScreen, &cSingleResultScreen::OnRemoteDataChanged>(this));
    m_BundleHandler.Register(
        cBundlePurchasedEvent::s_ClassRTI.GetEvent(),
        Qv::Delegate<void(cObjectPtr)>::create<cSingleResultScreen, &cSingleResultScreen::OnBundleOwnershipChanged>(
            this));
    UpdatePromotionButton();
}

bool cSingleResultScreen::OnActivate(float) { return !TOVScreenClips::IsPlaying(m_Anim); }

void cSingleResultScreen::OnUpdate(float)
{
    if (m_SetupDone == 0) {
        // The score counter is used only once the process has finished. Until then the method
        // returns here and no event is processed, which is also the case without a process.
        if (!m_Process || m_Process->GetState() != PlatformLib::eProcessState::Finished)
            return;
        // Set before the work, so the setup runs once per result.
        m_SetupDone = 1;
        SetupEvents();
        // SetupEvents may have chosen a story, which changes the button set and brings in the
        // share button.
        SetButtons();
        m_Events.StartProcessing();
    }
    m_Events.ProcessEvents();
}

void cSingleResultScreen::Deactivate(int param)
{
    cDelayedActivationScreen::Deactivate(param);
    TOVScreenClips::PlayClip(m_Anim, "out");
}

bool cSingleResultScreen::OnDeactivate(float)
{
    // The screen stays until the "out" clip has ended, and then until a component group no longer
    // active has finished processing.
    if (TOVScreenClips::IsPlaying(m_Anim))
        return false;
    return !(m_ComponentGroup && m_ComponentGroup->IsProcessing() && !m_ComponentGroup->IsActive());
}

void cSingleResultScreen::Deactivated()
{
    // The forced profile write is made only for a visit with activation parameter 0.
    if (GetActivationParam() == 0)
        userProfile.forceWrite(true);
    m_TableIcon.Destroy();
    // The promotion is released with its texture; the next activation searches again.
    DropPromotion();
    m_RemoteDataHandler.Unregister();
    m_BundleHandler.Unregister();
    cDelayedActivationScreen::Deactivated();
}

// ---------------------------------------------------------------------------
// Input

void cSingleResultScreen::SkipAllEvents()
{
    gGUISFX.PlaySFX(Sound(cGUISFX::SRClap1));
    m_Events.SkipEvents();
}

void cSingleResultScreen::NavForward(const char* screen, unsigned int activation)
{
    // Without a screen collection the request is dropped.
    if (m_Collection)
        m_Collection->NavForward(Qv::PureString(screen), activation, 0);
}

void cSingleResultScreen::OpenLeaderboards(bool withSound)
{
    // A true result means that no sign-in is needed and the screen opens at once; otherwise
    // SigninCB_Leaderboard opens it after a sign-in that succeeded. The two ways pass different
    // activation values, 1 and 0.
    if (net.ForceSignInIfNeeded(
            Qv::Delegate<void(bool)>::create<cSingleResultScreen, &cSingleResultScreen::SigninCB_Leaderboard>(this))) {
        if (withSound)
            gGUISFX.PlaySlot(cGUISFX::Press);
        NavForward("LBScreen", 1);
    }
}

void cSingleResultScreen::OpenComposer()
{
    if (net.ForceSignInIfNeeded(
            Qv::Delegate<void(bool)>::create<cSingleResultScreen, &cSingleResultScreen::SigninCB_Facebook>(this)))
        SigninCB_Facebook(true);
}

void cSingleResultScreen::SigninCB_Leaderboard(bool signedIn)
{
    if (signedIn)
        NavForward("LBScreen", 0);
}

void cSingleResultScreen::SigninCB_Facebook(bool signedIn)
{
    if (!signedIn || !m_Collection)
        return;
    if (GUI::cGUIScreen* screen = m_Collection->GetScreenByName(Qv::PureString("PublishToFBScreen"))) {
        if (auto* composer = dynamic_cast<cPublishToFBScreen*>(screen->GetHandler())) {
            // The story and the callback are handed over before NavForward, so the composer has
            // them when it comes up.
            composer->SetStory(m_StoryKind, m_StoryTable, m_StoryValue);
            composer->SetCompletionCallback(
                Qv::Delegate<void()>::create<cSingleResultScreen, &cSingleResultScreen::OnFBPublishFinished>(this));
        }
    }
    NavForward("PublishToFBScreen", 0);
}

// Drops the story once it is published. Coming back here runs SetButtons without a new result, so
// the share button is then put away and the same story is not offered twice.
void cSingleResultScreen::OnFBPublishFinished() { m_StoryKind = StoryNone; }

void cSingleResultScreen::OnRestartTable()
{
    cZoruzozRestartTableEvent().Trigger();
    // The finished process is let go before the table restarts, so later code has to allow for a
    // null m_Process. The restart itself happens only if OnResumeGame agrees.
    m_Process = PlatformLib::PPtr<cZoruzozFinishSingleGameProcess>();
    if (OnResumeGame())
        RestartTable(true);
}

void cSingleResultScreen::OnRateOK(cGUIMsgBoxProcess*)
{
    rate();
    // The process may be gone by the time the box is answered; the event then carries zeros.
    const cZoruzozScoreCounter* c = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    cRateUsCompletedEvent(c ? c->m_Score : 0, c ? c->m_PreviousBest : 0).Trigger();
    // The next result raises this to 101, which is above the limit of 99 in RatePromptFor, so the
    // question does not return.
    userProfile.m_AA.m_Values.rateUsState = 100;
    userProfile.write();
}

void cSingleResultScreen::OnRateLater(cGUIMsgBoxProcess*)
{
    const cZoruzozScoreCounter* c = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    // The counter is left alone, so the question returns at the next step: after 10 results it
    // comes again at 30.
    cRateUsLaterEvent(c ? c->m_Score : 0, c ? c->m_PreviousBest : 0).Trigger();
}

void cSingleResultScreen::OnRateNever(cGUIMsgBoxProcess*)
{
    const cZoruzozScoreCounter* c = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    // Nothing needs to be stored here: "never" is offered on the step to 70, and no later count
    // matches a step.
    cRateUsNeverEvent(c ? c->m_Score : 0, c ? c->m_PreviousBest : 0).Trigger();
}

bool cSingleResultScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != 0)
        return false;
    switch (event.m_Button) {
    case 0:
        // The order matters: accept first ends running counts, then goes to the focused button,
        // and only then restarts the table. A press meant to skip the counts thus cannot start a
        // new game.
        if (m_Events.HasCurrentEvent()) {
            SkipAllEvents();
        } else if (m_NavigationLayout && m_NavigationLayout->OnButtonEvent(event)) {
            // The focused button takes its own accept.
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
        // Without a story the key does nothing but is still reported as handled.
        if (m_StoryKind != StoryNone) {
            gGUISFX.PlaySlot(cGUISFX::Press);
            OpenComposer();
        }
        return true;
    default:
        return false;
    }
}

void cSingleResultScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    switch (id) {
    case RestartButton:
        OnRestartTable();
        break;
    case LeaderboardsButton:
        // No sound is asked for here, unlike the key in OnButtonEvent, which passes true.
        OpenLeaderboards(false);
        break;
    case FacebookButton:
        // Checked again because the story may have been dropped since the button was shown.
        if (m_StoryKind != StoryNone)
            OpenComposer();
        break;
    case HomeButton:
        ChangeToMainMenu();
        break;
    case PromotionButton:
        if (m_Promotion)
            m_Promotion->OnClick();
        break;
    default:
        break;
    }
}

void cSingleResultScreen::OnGestureEvent(GUI::sGestureData& event)
{
    if (event.m_Type == 0) {
        // Remembers which finger went down, so that a later event can be matched to it.
        m_TouchId = static_cast<int>(event.m_TouchId);
        return;
    }
    const bool handled = (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0;
    // A touch skips the counts only if no component claimed it and it is the finger remembered
    // above. With no event running it does nothing.
    if (!handled && (event.m_Type == 1 || event.m_TouchId == 9) && static_cast<int>(event.m_TouchId) == m_TouchId &&
        m_Events.HasCurrentEvent())
        SkipAllEvents();
}
