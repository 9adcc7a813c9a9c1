/*
 * Shows the result of a single-player game: score, record message, leaderboard, and buttons to
 * restart, share or leave. OnGameEnd hands over the finishing process and the table,
 * StartActivation shows what is known at once, and OnUpdate waits for the process to finish before
 * it fills the board, decides what can be shared and starts the event queue. The MEKResult
 * functions make the decisions on sharing, boards and rating from the process's score counter,
 * while the screen's methods turn them into labels, buttons and popups. The share kind, the list
 * description and the setup phase are the state that links these steps, so their order matters.
 */
#include "TOV_GUI/Screens/MEK/MEKSingleResultScreen.h"

#include "Events/Vocabulary/TableEvents.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "Process/Facebook/FacebookPublishProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "platform_glue.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/MEK/KORSingleResultScreen.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "applet.h"
#include "base/format.h"
#include "game_config.h"
#include "net.h"
#include "score_text.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

using InfoPaneParts::HasNode;
using TOVGUIHelpers::NoScoreLimit;
using TOVGUIHelpers::Text;

// The id doubles as the index into the screen's label and key arrays, so it has to stay below
// ComponentCount.
struct variantSComponent {
    int id;
    const char* path;
};
const variantSComponent variantKLabels[] = {
    {cMEKSingleResultScreen::Score, "Root.ResultPanel.Panel.Score"},
    {cMEKSingleResultScreen::DisabledMsg, "Root.ResultPanel.Panel.DisabledMsg"},
    {cMEKSingleResultScreen::DisabledLB, "Root.ResultPanel.Panel.DisabledLB"},
    {cMEKSingleResultScreen::SuperScoreBoxText, "Root.ResultPanel.Panel.SuperScoreBoxText"},
};
// The delays rise by 0.05 from one button to the next and are handed to the button's constructor.
struct variantSButton {
    int id;
    const char* path;
    float delay;
};
const variantSButton variantKButtons[] = {
    {cMEKSingleResultScreen::RestartButton, "Root.Buttons.Restart", 0.05f},
    {cMEKSingleResultScreen::LeaderboardsButton, "Root.Buttons.Leaderboards", 0.1f},
    {cMEKSingleResultScreen::HomeButton, "Root.Buttons.Home", 0.15f},
};
const char* const variantKSignIn = "Root.GoogleSignIn";
const char* const variantKArea = "Root.Buttons.Area";
const char* const variantKSocial = "Root.ResultPanel.Panel.Facebook";
const char* const variantKList = "Root.ResultPanel.Panel.ListBox";

int variantSound(int slot) { return gGUISFX.GetSFX(slot); }

// Plays a clip by its index, where TOVScreenClips::PlayClip takes a name. An index outside the
// movie's clip list, or a node without a player, is ignored. Looping is switched off because
// OnActivate and OnDeactivate wait for the clip to stop playing.
void variantPlayClipNumber(const cGUIQVMovieNodeOwner& anim, int clip)
{
    cGameGUIQVAnim* player = TOVScreenClips::Player(anim);
    if (!player || clip < 0 || clip >= player->m_Animation->m_clips.getCount())
        return;
    player->ActivateClip(clip);
    player->m_Loop = false;
    player->m_Playing = true;
}

// The grouped score text, never abbreviated.
struct variantScoreString {
    // The text is written straight into m_Units, and view() points into this object. A view taken
    // from a temporary is therefore good only until the end of the full expression, as in
    // SetupRows.
    explicit variantScoreString(Qv::s64 value)
    {
        Qv::StaticUcs2 text(m_Units, Capacity);
        getScoreString(value, text, NoScoreLimit);
        m_Length = text.length();
    }
    Qv::PureUcs2 view() const { return Qv::PureUcs2(m_Units, m_Length); }
    static constexpr int Capacity = 64;
    Qv::u16 m_Units[Capacity];
    int m_Length = 0;
};

// The post text: "%1%" the player, "%2%" the score, "%3%" the table, as the
// string table's post texts place them; cut at the capacity.
template<int N>
void variantFormatPost(const Qv::PureUcs2& pattern, const Qv::PureUcs2& name, const Qv::PureUcs2& table,
                const Qv::PureUcs2& score, Qv::EmbeddedUcs2<N>& out)
{
    int length = 0;
    Qv::u16* buffer = out.buffer();
    // Copies until the buffer holds N units and drops the rest, so no insertion can write past the
    // end.
    auto put = [&](const Qv::PureUcs2& text) {
        for (int i = 0; i < text.length() && length < N; ++i)
            buffer[length++] = text.units()[i];
    };
    for (int i = 0; i < pattern.length(); ++i) {
        const Qv::u16 c = pattern.units()[i];
        // A placeholder is exactly three units: '%', a digit from 1 to 3, '%'. With the name Ann
        // and the score 950, "%1%: %2%" becomes "Ann: 950". The length test keeps the look-ahead
        // inside the pattern, so the '%' at the end of "50%" is copied as it stands. Inserted text
        // is not scanned again, so a player name containing "%2%" stays literal.
        if (c == u'%' && i + 2 < pattern.length() && pattern.units()[i + 2] == u'%' && pattern.units()[i + 1] >= u'1' &&
            pattern.units()[i + 1] <= u'3') {
            const Qv::u16 n = pattern.units()[i + 1];
            put(n == u'1' ? name : (n == u'2' ? score : table));
            // Two units are skipped here and the loop's own step skips the third.
            i += 2;
        } else if (length < N) {
            buffer[length++] = c;
        }
    }
    out.setLength(length);
}

} // namespace

// ---------------------------------------------------------------------------
// What both reused result screens share

namespace MEKResult {

// A null key makes ShowKey hide the message label. With reason 0 the score counts, and only record
// kind 1 has a message; the other reasons ignore the record kind.
const char* RecordKey(int reason, int recordKind)
{
    switch (reason) {
    case 0:
        return recordKind == 1 ? "GAMEOVER_ALLTIMERECORD" : nullptr;
    case 1:
        return "GAMEOVER_SLOW_KEY";
    case 2:
        return "GAMEOVER_NOT_DEFAULT";
    default:
        // The table reported a reason the screens have no text for: the
        // score does not count, and nothing explains it.
        return nullptr;
    }
}

cGUIListBox::sDescriptor ListDescriptor()
{
    cGUIListBox::sDescriptor list;
    list.m_ConfirmButton = 0;
    list.m_PrevButton = 7;
    list.m_NextButton = 4;
    // The flag bytes 0, 0, 1, 0.
    list.m_Wrap = false;
    list.m_Animated = false;
    list.m_HighlightOnlyWhenFocused = true;
    list.m_NoHighlight = false;
    list.m_UpperScrollThreshold = 2.0f;
    list.m_LowerScrollThreshold = -1.0f;
    return list;
}

// Later tests override earlier ones: plain, then personal best, then first among friends. A score
// of 500 over a previous best of 400 gives ShareBest, and ShareFriendsFirst if CheckNewPosOnLB
// also agrees; a score of exactly 400 does not pass the strict comparison. A nonzero legal state
// leaves ShareNone and score 0, so nothing is offered for sharing.
void ShareOf(const cZoruzozFinishSingleGameProcess& process, const TableInfo* table, int& kind, Qv::s64& score)
{
    const cZoruzozScoreCounter& c = process.GetScoreCounter();
    kind = ShareNone;
    score = 0;
    if (process.GetLegalState() != 0)
        return;
    kind = SharePlain;
    if (c.m_PreviousBest < c.m_Score)
        kind = ShareBest;
    if (cKORSingleResultScreen::CheckNewPosOnLB(table ? table->leaderboardIdAllTime : -1, c.m_Score,
                                                c.m_PreviousBest))
        kind = ShareFriendsFirst;
    score = c.m_Score;
}

// Returns whether the description has a change of place to animate. The table's all-time board is
// tried first; the super score board is checked only when that check fails or finds no change of
// place. Without a process, with a score that does not count or with a corrupt profile load, just
// the table's board is set, and no scores are compared. A missing table is board -1.
bool CheckBoards(SingleResultLBDesc& description, const cZoruzozFinishSingleGameProcess* process,
                 const TableInfo* table)
{
    const int board = table ? table->leaderboardIdAllTime : -1;
    if (process && process->GetLegalState() == 0 && !userProfile.hasCorruptLoad()) {
        const cZoruzozScoreCounter& c = process->GetScoreCounter();
        description.Reset();
        if (!description.CheckLB(board, c.m_PreviousBest, c.m_Score) || !description.IsPlaceChangePending())
            description.CheckLB(SingleResultLBDesc::SuperScoreBoard, c.m_PreviousTotalPublic, c.m_TotalPublic);
    } else {
        description.SetScoreboard(board);
    }
    return description.IsPlaceChangePending();
}

bool IsSocialConnected() { return cFacebookHandler::Get()->IsLoggedIn(); }

// Returns whether the rating question should open and triggers the popup event when it does. The
// fresh result is counted before the early return, so the profile's counter also advances without
// a process or on a television. Pass fresh as false when the screen is merely shown again, or one
// game would count twice.
bool RateUsOpens(const cZoruzozFinishSingleGameProcess* process, bool fresh, bool tvMatters)
{
    if (fresh)
        userProfile.countRateUsResultScreen();
    if (!process || (tvMatters && gApplet.IsTVDevice()))
        return false;
    const cZoruzozScoreCounter& c = process->GetScoreCounter();
    cKOROnlineConfig* config = cKOROnlineConfig::GetIfCreated();
    // These defaults apply while the online configuration has not been created; asking for it here
    // does not create it.
    const int threshold = config ? config->GetRateUsTreshold() : 3;
    const float percent = config ? config->GetRateUsScorePercentTreshold() : 80.0f;
    const cKORSingleResultScreen::sRateUs decision =
        cKORSingleResultScreen::RateUsFor(c.m_Score, c.m_PreviousBest, userProfile.m_AdSystem.gamesStarted, threshold,
                                          percent, userProfile.hasRatedAppVersion(gGameConfig.AppVersion), fresh);
    if (decision.m_Open)
        cRateUsPopupEvent(c.m_Score, c.m_PreviousBest).Trigger();
    return decision.m_Open;
}

// Records the current app version as rated; RateUsOpens passes that to RateUsFor the next time.
// Without a process the event reports zeros.
void RateOK(const cZoruzozFinishSingleGameProcess* process)
{
    rate();
    const cZoruzozScoreCounter* c = process ? &process->GetScoreCounter() : nullptr;
    cRateUsCompletedEvent(c ? c->m_Score : 0, c ? c->m_PreviousBest : 0).Trigger();
    userProfile.setRatedAppVersion(gGameConfig.AppVersion);
}

void RateLater(const cZoruzozFinishSingleGameProcess* process)
{
    const cZoruzozScoreCounter* c = process ? &process->GetScoreCounter() : nullptr;
    cRateUsLaterEvent(c ? c->m_Score : 0, c ? c->m_PreviousBest : 0).Trigger();
}

// Starts the post and returns its process for the caller to poll. The kind goes both ways: a value
// outside the three share kinds is replaced by SharePlain in the caller's variable too. The two
// keys are outputs that tell the caller which texts were used.
PlatformLib::PPtr<cFacebookPublishProcess> Publish(int& kind, int table, Qv::s64 score,
                                                   Qv::EmbeddedString<48>& titleKey, Qv::EmbeddedString<48>& bodyKey)
{
    if (kind != SharePlain && kind != ShareBest && kind != ShareFriendsFirst)
        kind = SharePlain;
    const variantScoreString scoreText(score);
    Qv::Ucs2 tableNameText;
    // With table -1 or an unknown table the name stays empty, and "%3%" in the post becomes
    // nothing.
    if (table != -1) {
        const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(table);
        if (info)
            tableNameText = info->GetName();
    }
    // The social name (UTF-8 from the social network), at most 256 units.
    const Qv::String& social = cFacebookHandler::Get()->GetUserName();
    Qv::EmbeddedUcs2<256> player;
    player.setAsUtf8(social.chars(), social.length());
    const char* title = "GENERAL_SCORE_POST_TITLE";
    if (kind == ShareBest) {
        title = "FB_POST_BEST_SCORE_TITLE";
        // One of several texts is picked at random by its number: variant 2 gives the key
        // "BEST_SCORE_POST02". The string table needs a text for each number ShareVariant can
        // return.
        bodyKey.format("BEST_SCORE_POST0%n", Qv::fs32(cKORSingleResultScreen::ShareVariant(ShareBest, Qv::fastRandom)));
    } else if (kind == ShareFriendsFirst) {
        title = "FB_POST_FRIENDS_TITLE";
        bodyKey.format("FRIENDS_FIRST_POST0%n",
                       Qv::fs32(cKORSingleResultScreen::ShareVariant(ShareFriendsFirst, Qv::fastRandom)));
    } else {
        bodyKey.set(Qv::PureString("GENERAL_SCORE_POST01"));
    }
    titleKey.set(Qv::PureString(title));
    Qv::EmbeddedUcs2<1024> body;
    // Without a string table holder the pattern is empty, and so is the body.
    variantFormatPost(TOVGUIHelpers::Holder() ? TOVGUIHelpers::Holder()->GetText(bodyKey.view()) : Qv::PureUcs2(), player.view(), Qv::PureUcs2(tableNameText), scoreText.view(), body);
    const VOZHandler::sConfigValues& remote = VOZHandler::Get().m_Config;
    return cFacebookPublishProcess::Create(cFacebookPublishProcess::eFacebookShare_Share,
                                           Qv::PureUcs2(gGameConfig.TitleName), Qv::PureString(remote.GameHTTPLink),
                                           Text(title), body.view(), Qv::PureString(remote.GameHTTPIcon));
}

} // namespace MEKResult

// ---------------------------------------------------------------------------
// The screen

RTI_DEFINE_CLASS(cMEKSingleResultScreen)
void cMEKSingleResultScreen::InitClass(cClassRTIBase* rti, cMEKSingleResultScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // A configured value has to be in place before OnInitialize, which passes it to the list
    // description.
    rti->AddProperty(RTIProperty("ShowTop", RTI_MEMBER(p, m_ShowTop)));
}

// With m_UseAutoNav false, OnInitialize does not make Restart the default focus.
cMEKSingleResultScreen::cMEKSingleResultScreen() : m_Description(new SingleResultLBDesc) { m_UseAutoNav = false; }

// Both handlers hold delegates to this screen, so they are released here as well as in
// Deactivated, in case the screen is destroyed while active.
cMEKSingleResultScreen::~cMEKSingleResultScreen()
{
    m_SignInHandler.Unregister();
    m_FriendsHandler.Unregister();
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
}

// Called with the process that may still be running; OnUpdate does the waiting. The process is
// held by a counted reference, but the table is a plain pointer and must stay valid for as long as
// this screen uses it.
void cMEKSingleResultScreen::OnGameEnd(cZoruzozFinishSingleGameProcess* process, TableInfo* table)
{
    m_Process = PlatformLib::PPtr<cZoruzozFinishSingleGameProcess>(process);
    m_Table = table;
    m_Events.ResetEvents(true);
}

void cMEKSingleResultScreen::OnPostInitialize()
{
    m_Table = nullptr;
    cDelayedActivationScreen::OnPostInitialize();
}

void cMEKSingleResultScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    // Cleared before the movie check, so that without a movie the owners are invalid and do not
    // keep nodes of an earlier one. StartActivation and Deactivate test the panel's owner before
    // they play its clips.
    m_PanelAnim.Invalidate();
    m_ButtonsAnim.Invalidate();
    if (!m_Screen || !m_Screen->GetMovie())
        return;
    TOVScreenClips::BindOptional(m_PanelAnim, m_Screen->GetMovie(), "Root.ResultPanel.Anim");
    TOVScreenClips::BindOptional(m_ButtonsAnim, m_Screen->GetMovie(), "Root.Buttons.Anim");
}

// Creates a component only where the movie has its node. A missing node leaves a null slot, which
// is why the other methods test labels, buttons, the list box and the social button before using
// them.
void cMEKSingleResultScreen::OnInitialize(Qv::LoadRepository&)
{
    m_Events.SetComponentGroup(m_ComponentGroup);
    m_Description->SetShowTop(m_ShowTop);
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    SetupNodes();
    for (const variantSComponent& c : variantKLabels)
        if (HasNode(movie, c.path))
            m_Labels[c.id] = new cSimpleLabelComponent(m_ComponentGroup, movie, Qv::PureString(c.path), c.id, true);
    for (const variantSButton& b : variantKButtons)
        if (HasNode(movie, b.path))
            m_Buttons[b.id] = new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString(b.path), b.id, b.delay);
    if (HasNode(movie, variantKSignIn)) {
        m_SignIn = new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString(variantKSignIn), SignInButton, -1.0f);
        // Starts without the enabled flag; OnUpdate activates it by id. Storing it in m_Buttons
        // lets it take its place in the button row below.
        m_SignIn->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        m_Buttons[SignInButton] = m_SignIn;
    }
    if (HasNode(movie, variantKArea)) {
        // Destroys the row of an earlier initialisation first, since the pointer is about to be
        // overwritten.
        GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
        m_Layout = GUI::cGUILayoutLinear::MakeOwnedRow(GUI::cGUILayoutLinear::eAlign_Centre, 0);
        auto* area = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString(variantKArea), ButtonArea, m_Layout);
        area->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        // This list sets the order of the buttons across the area; buttons the movie lacks are
        // passed over.
        for (int id : {RestartButton, LeaderboardsButton, HomeButton, SignInButton})
            if (m_Buttons[id])
                m_Layout->AddObject(&m_Buttons[id]->GetLayoutObject());
        area->UpdateLayout();
    }
    if (HasNode(movie, variantKSocial))
        m_Social = new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString(variantKSocial), SocialButton, -1.0f,
                                            nullptr, true);
    // The description works as the list's handler: it is the same object CheckBoards fills, so the
    // list and the board messages rest on the same data.
    if (HasNode(movie, variantKList))
        m_ListBox = new cGUIListBox(m_ComponentGroup, MEKResult::ListDescriptor(),
                                    cGUIListBox::HandlerPtr(m_Description.get()), movie, Qv::PureString(variantKList), ListBox);
    if (m_UseAutoNav && m_NavigationLayout && m_Buttons[RestartButton])
        m_NavigationLayout->SetDefaultNode(&m_Buttons[RestartButton]->GetNavNode());
    m_Screen->AutoRegisterTouchableComponents(false);
    m_Events.SetComponentGroup(m_ComponentGroup);
}

// ---------------------------------------------------------------------------
// Texts

void cMEKSingleResultScreen::ShowText(int id, const Qv::PureUcs2& text, const char* key, bool selected)
{
    if (id < 0 || id >= ComponentCount)
        return;
    // Key and selection are recorded even when the movie has no such label, so GetLabelKey reports
    // what was chosen either way.
    m_Keys[id].set(Qv::PureString(key ? key : ""));
    m_Selected[id] = selected;
    if (cSimpleLabelComponent* label = m_Labels[id]) {
        label->SetText(text);
        // An empty text hides the label, and a later non-empty one brings it back.
        if (text.length() > 0)
            label->GetOwner().Show();
        else
            label->GetOwner().Hide();
        // The colours are set only on text nodes. The default colour is written explicitly because
        // the label may still carry the selection colour from an earlier result.
        if (label->GetOwner().AsTextNode()) {
            if (selected)
                label->GetOwner().SetSelectionTextColor(false);
            else
                label->GetOwner().SetDefaultTextColor(false);
        }
    }
}

// A null key clears the stored key and hides the label.
void cMEKSingleResultScreen::ShowKey(int id, const char* key, bool selected)
{
    ShowText(id, key ? Text(key) : Qv::PureUcs2(), key, selected);
}

Qv::PureString cMEKSingleResultScreen::GetLabelKey(int id) const
{
    return id >= 0 && id < ComponentCount ? m_Keys[id].view() : Qv::PureString();
}

// Fills the score line and the record message. Without a process the score is 0 and the message
// hidden. Only the all-time record, a counting score with record kind 1, gets the selection
// colour.
void cMEKSingleResultScreen::SetupRows()
{
    const cZoruzozScoreCounter* c = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    Qv::EmbeddedUcs2<256> score;
    score.format(Text("SR_SCORE"), variantScoreString(c ? c->m_Score : 0).view());
    ShowText(Score, score.view(), "SR_SCORE");
    const int reason = m_Process ? m_Process->GetLegalState() : 0;
    const int kind = m_Process ? m_Process->m_RecordKind : 0;
    const char* key = MEKResult::RecordKey(reason, kind);
    ShowKey(DisabledMsg, key, reason == 0 && kind == 1);
}

// The null key keeps this label hidden.
void cMEKSingleResultScreen::SetSuperScoreText() { ShowKey(SuperScoreBoxText, nullptr); }

// Picks the message that stands in for the board or goes with it. An empty board names the missing
// connection first, then the missing sign-in; for a user who is online the label is left as it
// was. A filled board invites an unconnected player to connect, except on a television.
void cMEKSingleResultScreen::SetupText()
{
    if (m_Description->GetEntryCount() == 0) {
        if (!net.IsInternet())
            ShowKey(DisabledLB, "SR_OFFLINE_SCOREBOARD");
        else if (!net.IsUserOnline())
            ShowKey(DisabledLB, "SR_SIGN_IN_SCOREBOARD");
        ShowListNode();
        return;
    }
    if (!MEKResult::IsSocialConnected() && !gApplet.IsTVDevice())
        ShowKey(DisabledLB, "FACEBOOK_CONNECT_COMPETE");
    else
        ShowKey(DisabledLB, nullptr);
    ShowListNode();
}

void cMEKSingleResultScreen::SetupLB()
{
    // The place-change event is queued only when a row really moves, and it takes both rows from
    // the description CheckBoards has just filled. SetupText has to follow, since it reads the new
    // entry count.
    if (MEKResult::CheckBoards(*m_Description, m_Process.Get(), m_Table))
        m_Events.AddPlaceChangeEvent(m_Description.get(), m_ListBox, m_Description->GetOldRow(),
                                     m_Description->GetNewRow());
    SetupText();
}

// The part of the setup that needs the finished process. It sets the share kind last, so the
// caller must run SetButtons afterwards for the social button to follow it.
void cMEKSingleResultScreen::SetupEvents()
{
    if (!m_Process)
        return;
    m_ShareTable = m_Process->GetContextId();
    SetSuperScoreText();
    SetupLB();
    MEKResult::ShareOf(*m_Process, m_Table, m_ShareKind, m_ShareScore);
}

void cMEKSingleResultScreen::OnFBSigninStateChanged(int) { SetButtons(); }

void cMEKSingleResultScreen::OnFBFriendsChanged(int)
{
    SetupLB();
    // An empty board is not refreshed; SetupLB has already hidden its list node.
    if (m_Description->GetEntryCount() > 0 && m_ListBox)
        m_ListBox->Refresh();
}

// ---------------------------------------------------------------------------
// Buttons

void cMEKSingleResultScreen::RefreshFacebookButton()
{
    // A television offers no social button, so list, message and caption stay untouched there.
    if (gApplet.IsTVDevice())
        return;
    if (!MEKResult::IsSocialConnected()) {
        if (m_ComponentGroup)
            m_ComponentGroup->DeactivateComponent(ListBox, true);
        // Without a connection the list is taken out in three ways: its component, the description
        // and the flag IsListShown reads. The connected branch reverses all three; changing one
        // alone would leave them out of step.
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
    // Runs last because it depends on the m_ListHidden value set above.
    ShowListNode();
}

bool cMEKSingleResultScreen::IsListShown() const { return !m_ListHidden && m_Description->GetEntryCount() > 0; }

// The list's rows stand only where there is a board to show: otherwise the
// board's message takes their place.
void cMEKSingleResultScreen::ShowListNode()
{
    if (!m_ListBox || !m_ListBox->GetOwner().IsValid())
        return;
    if (IsListShown())
        m_ListBox->GetOwner().Show();
    else
        m_ListBox->GetOwner().Hide();
}

void cMEKSingleResultScreen::SetButtons()
{
    const bool tv = gApplet.IsTVDevice();
    // There is something to offer while the player can still connect or has a result to share. A
    // connected player with ShareNone gets the plain button layer and no social button.
    const bool pending = !MEKResult::IsSocialConnected() || m_ShareKind != MEKResult::ShareNone;
    if (net.IsUserOnline() && pending) {
        ActivateButtonLayer(m_OwnButtonSet);
        // A television offers no social button at all.
        m_SocialOffered = !tv;
        if (m_ComponentGroup && !tv)
            m_ComponentGroup->ActivateComponent(SocialButton);
        // On a television this returns at once; the block below then clears the caption and
        // deactivates the button.
        RefreshFacebookButton();
    } else {
        ActivateButtonLayer();
        m_SocialOffered = false;
    }
    if (!m_SocialOffered) {
        m_SocialCaption.setLength(0);
        if (m_ComponentGroup)
            m_ComponentGroup->DeactivateComponent(SocialButton, true);
    }
}

// ---------------------------------------------------------------------------
// Rating

void cMEKSingleResultScreen::SetupRateUs()
{
    // Only a new result counts towards the rating question; coming back to the screen with another
    // parameter does not.
    m_RateUsOpened = MEKResult::RateUsOpens(m_Process.Get(), GetActivationParam() == NewResult, true);
    if (!m_RateUsOpened)
        return;
    // The answer values 0 and 1 lead to OnRateOK and OnRateLater, which both read the score from
    // m_Process when they are called.
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("RATEUS"), 0, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0,
                     cGUIMsgBoxProcess::Function::create<cMEKSingleResultScreen, &cMEKSingleResultScreen::OnRateOK>(
                         this));
    box->AddFunction(
        Qv::PureString("LATER"), 1,
        cGUIMsgBoxProcess::Function::create<cMEKSingleResultScreen, &cMEKSingleResultScreen::OnRateLater>(this));
}

void cMEKSingleResultScreen::OnRateOK(cGUIMsgBoxProcess*) { MEKResult::RateOK(m_Process.Get()); }

void cMEKSingleResultScreen::OnRateLater(cGUIMsgBoxProcess*) { MEKResult::RateLater(m_Process.Get()); }

// ---------------------------------------------------------------------------
// Flow

void cMEKSingleResultScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    m_SignInHandler.Register(
        cFacebookHandler::Get()->m_SignInStateEvent,
        Qv::Delegate<void(int)>::create<cMEKSingleResultScreen, &cMEKSingleResultScreen::OnFBSigninStateChanged>(this));
    m_FriendsHandler.Register(
        cFacebookFriendsHandler::Get().m_FriendsChangedEvent,
        Qv::Delegate<void(int)>::create<cMEKSingleResultScreen, &cMEKSingleResultScreen::OnFBFriendsChanged>(this));
    // No touch is being followed yet, so the end of a touch that began before this activation
    // cannot skip the queue.
    m_TouchId = -1;
    SetupRows();
    SetSuperScoreText();
    // For a new result the share kind, the board and the setup phase start over, and OnUpdate sets
    // them up again once the process has finished. Otherwise the phase is kept, so the setup does
    // not run twice, and the earlier events are restored.
    if (GetActivationParam() == NewResult) {
        m_ShareKind = MEKResult::ShareNone;
        m_Description->Reset();
        m_SetupPhase = 0;
        m_Events.ResetEvents(false);
    } else {
        m_Events.RestoreEvents();
        SetSuperScoreText();
    }
    SetButtons();
    if (m_PanelAnim.IsValid())
        variantPlayClipNumber(m_PanelAnim, 0);
    TOVScreenClips::PlayClip(m_ButtonsAnim, "in");
    SetupRateUs();
    // Comes after SetButtons, whose RefreshFacebookButton writes the same label: an empty board's
    // offline or sign-in message has the last word.
    SetupText();
}

// Returns true once neither clip is playing any more, which ends the activation.
bool cMEKSingleResultScreen::OnActivate(float)
{
    return !TOVScreenClips::IsPlaying(m_PanelAnim) && !TOVScreenClips::IsPlaying(m_ButtonsAnim);
}

void cMEKSingleResultScreen::PollProcesses()
{
    if (m_LoginProcess && m_LoginProcess->GetState() == PlatformLib::eProcessState::Finished) {
        // A failed or unconnected login is let go at once. A successful one is held until the user
        // name has arrived, the name Publish puts into the post.
        if (m_LoginProcess->GetErrorCode() != 0 || !m_LoginProcess->m_Connected ||
            cFacebookHandler::Get()->GetUserName().length() > 0)
            m_LoginProcess = PlatformLib::PPtr<cFacebookLoginResult>();
    }
    if (m_PublishProcess && m_PublishProcess->GetState() == PlatformLib::eProcessState::Finished) {
        if (m_PublishProcess->GetErrorCode() == 0) {
            // After a successful post there is nothing left to share, and SetButtons takes the
            // social button away, so the same result is not posted twice. A failed post keeps the
            // share kind, and the player can try again.
            m_ShareKind = MEKResult::ShareNone;
            SetButtons();
        }
        m_PublishProcess = PlatformLib::PPtr<cFacebookPublishProcess>();
    }
}

void cMEKSingleResultScreen::OnUpdate(float)
{
    if (m_SignIn && m_ComponentGroup)
        m_ComponentGroup->ActivateComponent(SignInButton);
    // While the process is unfinished the early return also holds back the event queue and the
    // polling below. The phase is advanced before the setup, so the setup runs once per new
    // result.
    if (m_SetupPhase == 0) {
        if (!m_Process || m_Process->GetState() != PlatformLib::eProcessState::Finished)
            return;
        m_SetupPhase = 1;
        SetupEvents();
        // Needs the share kind SetupEvents has just decided; the queue starts after both.
        SetButtons();
        m_Events.StartProcessing();
    }
    m_Events.ProcessEvents();
    PollProcesses();
}

void cMEKSingleResultScreen::Deactivate(int param)
{
    // Kept for Deactivated, which has no parameter of its own and writes the profile only when
    // this value is 0.
    m_DeactivationParam = param;
    cDelayedActivationScreen::Deactivate(param);
    if (m_PanelAnim.IsValid())
        variantPlayClipNumber(m_PanelAnim, 1);
    TOVScreenClips::PlayClip(m_ButtonsAnim, "out");
}

bool cMEKSingleResultScreen::OnDeactivate(float)
{
    return !TOVScreenClips::IsPlaying(m_PanelAnim) && !TOVScreenClips::IsPlaying(m_ButtonsAnim);
}

void cMEKSingleResultScreen::Deactivated()
{
    m_SignInHandler.Unregister();
    m_FriendsHandler.Unregister();
    if (m_DeactivationParam == 0)
        userProfile.forceWrite(true);
    cDelayedActivationScreen::Deactivated();
}

// True while the current index points at an event: with three events that is 0 to 2. An index of 3
// or a negative one means nothing is running, and the confirm button then restarts the game.
bool cMEKSingleResultScreen::IsQueueRunning() const
{
    return m_Events.GetCurrentIndex() >= 0 && m_Events.GetCurrentIndex() < m_Events.GetEventCount();
}

void cMEKSingleResultScreen::SkipAll()
{
    gGUISFX.PlaySFX(variantSound(cGUISFX::SRClap1));
    m_Events.SkipEvents();
}

// Gives up the finished result before the game resumes; from here on the screen's methods see no
// process. The table restarts only if OnResumeGame agrees.
void cMEKSingleResultScreen::OnRestartTable()
{
    m_Process = PlatformLib::PPtr<cZoruzozFinishSingleGameProcess>();
    if (OnResumeGame())
        RestartTable(true);
}

void cMEKSingleResultScreen::OpenLeaderboards(bool withSound)
{
    // A true return opens the boards at once. Otherwise the callback opens them after a successful
    // sign-in, and in that case no press sound is played here.
    if (net.ForceSignInIfNeeded(
            Qv::Delegate<void(bool)>::create<cMEKSingleResultScreen, &cMEKSingleResultScreen::SigninCB_Leaderboard>(
                this))) {
        if (m_Collection)
            m_Collection->NavForward(Qv::PureString("LBScreen"), 0, 1);
        if (withSound)
            gGUISFX.PlaySlot(cGUISFX::Press);
    }
}

void cMEKSingleResultScreen::SigninCB_Leaderboard(bool signedIn)
{
    if (signedIn && m_Collection)
        m_Collection->NavForward(Qv::PureString("LBScreen"), 0, 1);
}

void cMEKSingleResultScreen::PublishToFacebook()
{
    if (m_ShareKind == MEKResult::ShareNone)
        return;
    // The share kind is passed by reference and may come back changed. PollProcesses watches the
    // process stored here.
    m_PublishProcess = MEKResult::Publish(m_ShareKind, m_ShareTable, m_ShareScore, m_ShareTitle, m_ShareBody);
}

void cMEKSingleResultScreen::ConnectOrShare()
{
    if (!MEKResult::IsSocialConnected())
        m_LoginProcess = cFacebookHandler::Get()->Connect(false);
    else
        PublishToFacebook();
}

void cMEKSingleResultScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    switch (id) {
    case RestartButton:
        OnRestartTable();
        break;
    case LeaderboardsButton:
        // A tap passes false for the sound, while the controller button in OnButtonEvent passes
        // true.
        OpenLeaderboards(false);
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

bool cMEKSingleResultScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != 0)
        return false;
    switch (event.m_Button) {
    case 0:
        // Confirm has three meanings, tried in order: skip the running events, let the focused
        // button take it, or restart the table. Swapping the first two would let a press meant to
        // skip the animation trigger a button.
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
        // Tested before the connection, so with nothing to share this button is swallowed without
        // logging in. A tap on the social button goes through ConnectOrShare instead, which
        // connects whatever the share kind is.
        if (m_ShareKind == MEKResult::ShareNone)
            return true;
        if (MEKResult::IsSocialConnected()) {
            PublishToFacebook();
            // Publishing reports the event as not handled, unlike the connect path below.
            return false;
        }
        m_LoginProcess = cFacebookHandler::Get()->Connect(false);
        return true;
    default:
        return false;
    }
}

void cMEKSingleResultScreen::OnGestureEvent(GUI::sGestureData& event)
{
    // Remembers which touch began, so that only the same touch can skip the queue. If touch 2
    // began last, a type 1 event of touch 2 skips, while one of touch 3 does nothing.
    if (event.m_Type == 0) {
        m_TouchId = static_cast<int>(event.m_TouchId);
        return;
    }
    if ((event.m_Type == 1 || event.m_TouchId == 9) && IsQueueRunning() &&
        static_cast<int>(event.m_TouchId) == m_TouchId)
        SkipAll();
}
