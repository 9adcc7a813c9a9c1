/*
 * Asks the player to spend a buy-in token and play on, showing a countdown, the number of tokens
 * owned and the scores still to beat. The table, the remaining time and the answer live in the
 * message box instance, which StartActivation picks up from the popup layer at each showing.
 * Pressing the buy-in button accepts at once when a token is owned; otherwise it opens a purchase
 * box as a follow-up, whose result is read when this popup is activated again. ChooseCompetitions
 * picks the goals from plain values, and SetupCompetitions puts them into the rows found in the
 * movie.
 */
#include "TOV_GUI/Screens/MEK/MEKBuyInPopupScreen.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Game/MetaGame.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/MEK/MEKBoosterComponent.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKMultiOfferPopupScreen.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "base/format.h"
#include "base/log.h"
#include "net.h"
#include "score_text.h"
#include "user_profile.h"

namespace MEKBuyInPopup {

using TOVGUIHelpers::TableText;

// The booster slot and code of the buy-in tokens.
constexpr int kTokenSlot = 0;
constexpr const char* kTokenCode = "buyin";

int RealTokenCount() { return cMEKBoosterHandler::Get()->GetBoosterNum(kTokenSlot); }
bool RealIsInternet() { return net.IsInternet(); }
bool RealIsSignedIn() { return gQANGameServer.IsSignedIn(); }
void RealOfferList(const Qv::PureString& code, cKOROnlineConfig::sOfferList& list)
{
    cKOROnlineConfig::Get()->GetBoosterOfferList(code, list);
}
int RealBuyInPopupTimer() { return cKOROnlineConfig::Get()->GetBuyInPopupTimer(); }

// The functions are matched to the struct's members by position, so a new service has to be added
// at the same place in both.
const cMEKBuyInPopupScreen::sServices kRealServices = {&RealTokenCount, &RealIsInternet, &RealIsSignedIn,
                                                       &RealOfferList, &RealBuyInPopupTimer};
// One table serves all instances of the popup. Only the pointer is stored, so a replacement must
// outlive its use.
const cMEKBuyInPopupScreen::sServices* gServices = &kRealServices;

void Fitted(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    // Skips a node that is missing or holds no text, so callers may pass owners that were never
    // bound.
    if (node.IsValid() && node.AsTextNode())
        node.SetScaleText(text, -1.0f, cMEKBuyInPopupScreen::MinimumFontSize);
}

} // namespace MEKBuyInPopup


// ---------------------------------------------------------------------------
// cMEKBuyInMBoxInstance

cMEKBuyInMBoxInstance::cMEKBuyInMBoxInstance(int tableId)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue), m_TableId(tableId)
{
    m_Priority = BoxPriority;
}

// ---------------------------------------------------------------------------
// cMEKBuyInCompetitionRow

RTI_DEFINE_CLASS(cMEKBuyInCompetitionRow)
void cMEKBuyInCompetitionRow::InitClass(cClassRTIBase* rti, cMEKBuyInCompetitionRow* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
}

cMEKBuyInCompetitionRow::cMEKBuyInCompetitionRow(GUI::cGUIComponentGroup* group,
                                                 const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                 const Qv::PureString& path, int id)
    : cGUIButtonComponent(group, movie, path, id)
{
}

void cMEKBuyInCompetitionRow::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Text, "Text");
    BindChild(m_Icon, "Icon");
    // Area and text are required, the icon is optional. A row without the required nodes stays
    // unusable, and Activate leaves it alone.
    m_Usable = m_Owner.IsValid() && RequireNode(m_Area, "Area") && RequireNode(m_Text, "Text");
    if (!m_Owner.IsValid())
        return;
    HideRootAndKeepOwnVisibility();
    // Rows start hidden; only those that SetupCompetitions activates come into view.
    m_Owner.Hide();
}

void cMEKBuyInCompetitionRow::Activate()
{
    if (!m_Usable)
        return;
    m_Flags |= FlagActive;
    m_Owner.Show();
    m_TouchNode.Activate();
}

void cMEKBuyInCompetitionRow::Deactivate()
{
    // The node stays visible here and only input and focus end; hiding it is left to Deactivated.
    m_Flags &= ~(FlagActive | FlagFocused);
    m_TouchNode.Deactivate();
}

void cMEKBuyInCompetitionRow::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    m_TouchNode.Deactivate();
    // A row the list does not need this time stays out of sight.
    if (m_Owner.IsValid())
        m_Owner.Hide();
}

void cMEKBuyInCompetitionRow::Refresh(const Qv::PureUcs2& text, bool achieved)
{
    m_Shown = Qv::Ucs2(text);
    if (m_Icon.IsValid()) {
        // An empty text has no goal to mark, so the icon is hidden with it. The other branch shows
        // the icon again, since the same row is refilled at later showings.
        if (text.length() == 0) {
            m_IconName = nullptr;
            m_Icon.Hide();
        } else {
            m_IconName = achieved ? AchievedIcon : OpenIcon;
            if (cGUIQVPlaneNode* plane = m_Icon.AsPlane())
                plane->SetTexture(InfoPaneParts::PreloadedPicture(Qv::PureString(m_IconName)));
            m_Icon.Show();
        }
    }
    MEKBuyInPopup::Fitted(m_Text, text);
}

// ---------------------------------------------------------------------------
// cMEKBuyInPopupScreen

RTI_DEFINE_CLASS(cMEKBuyInPopupScreen)
void cMEKBuyInPopupScreen::InitClass(cClassRTIBase* rti, cMEKBuyInPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

void cMEKBuyInPopupScreen::SetServices(const sServices* services)
{
    MEKBuyInPopup::gServices = services ? services : &MEKBuyInPopup::kRealServices;
}

cMEKBuyInPopupScreen::cMEKBuyInPopupScreen() = default;

cMEKBuyInPopupScreen::~cMEKBuyInPopupScreen()
{
    // The registered delegate points at this object and must not outlive it.
    m_BoostersHandler.Unregister();
    // The layout made by MakeOwnedRow in OnInitialize belongs to this screen; m_ChallengeArea was
    // only given the pointer.
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
}

void cMEKBuyInPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    m_BuyIn = new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.BuyIn"), IdBuyIn, true);
    // No pointer is kept, because OnComponentEvent recognises this button by its id alone.
    new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Back"), IdBack, true);
    m_TokenTile = new cMEKBoosterComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.Token"), IdToken,
                                           0.5f, false);
    // The tile only displays the token count; OnComponentEvent has no case for IdToken.
    m_TokenTile->Disable();
    m_Rows.removeAll();
    // Rows are numbered from 1 without gaps, and the first missing number ends the search: with
    // Challenge1, 2 and 4 in the movie only two rows are made. A null movie gives none.
    for (int k = 1;; ++k) {
        Qv::EmbeddedString<64> path;
        path.format("Root.Window.Challenge%n", Qv::fs32(k));
        if (!movie || !movie->GetNode(path.view()))
            break;
        // Challenge1 gets FirstRowId itself, so the id minus FirstRowId is the row's index in
        // m_Rows.
        auto* row = new cMEKBuyInCompetitionRow(m_ComponentGroup, movie, path.view(), FirstRowId + k - 1);
        // The popup shows the rows the list needs.
        row->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        m_Rows.add(row);
    }
    // The rows one under the other, centred.
    m_Layout = GUI::cGUILayoutLinear::MakeOwnedRow(GUI::cGUILayoutLinear::eAlign_Centre, 5);
    m_Layout->m_Orientation = GUI::cGUILayoutLinear::eVertical;
    // The layout is still empty at this point; SetupCompetitions fills it with the rows in use and
    // then updates this area.
    m_ChallengeArea = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.ChallengeArea"),
                                                  IdChallengeArea, m_Layout);
    m_ChallengeArea->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout) {
        m_NavigationLayout->SetDefaultNode(m_BuyIn->GetAutoNavNode());
        m_NavigationLayout->SetFocused(m_BuyIn->GetAutoNavNode());
    }
}

void cMEKBuyInPopupScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    // Owners and names are paired by position, and the count passed to BindBelow has to match both
    // arrays.
    cGUIQVMovieNodeOwner* const owners[] = {&m_Msg, &m_Counter};
    const char* const names[] = {"Msg", "Counter"};
    InfoPaneParts::BindBelow(movie, Qv::PureString("Root.Window"), owners, names, 2);
    cPopupScreenBase::SetupNodes();
}

void cMEKBuyInPopupScreen::SetCounter(const Qv::PureUcs2& text)
{
    // UpdateTimer looks at this copy to tell whether the counter is blank at the moment.
    m_CounterText = Qv::Ucs2(text);
    MEKBuyInPopup::Fitted(m_Counter, text);
}

void cMEKBuyInPopupScreen::StartActivation()
{
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(m_Collection);
    m_Instance = dynamic_cast<cMEKBuyInMBoxInstance*>(layer ? layer->GetShownInstance() : nullptr);
    if (!m_Instance)
        GUI::log_gui.log_(Qv::LogWarning, "the continue offer with challenges shown without its instance");
    // With no instance there is no table and no countdown, but the popup still opens.
    m_TableId = m_Instance ? m_Instance->m_TableId : -1;
    m_MsgText = Qv::Ucs2(MEKBuyInPopup::TableText(Qv::PureString("BUYIN_ASK_USE_AND_CONTINUE")));
    MEKBuyInPopup::Fitted(m_Msg, m_MsgText);

    m_ShownSeconds = 0;
    m_TimerActive = m_Instance && m_Instance->m_TimerEnabled != 0;
    // A step of zero takes no time off; it draws the counter at once instead of one update later.
    if (m_TimerActive)
        UpdateTimer(0.0f);
    else
        SetCounter(Qv::PureUcs2());

    if (m_TokenTile) {
        m_TokenTile->SetState(cMEKBoosterComponent::StatePlain);
        m_TokenTile->SetupBooster(cMEKBoosterComponent::TypeBuyIn, Qv::s16(MEKBuyInPopup::gServices->TokenCount()));
    }
    // Registered at each showing and taken back in Deactivated, so the tile follows a purchase
    // that completes while the popup is up.
    m_BoostersHandler.Register(cMEKBoosterHandler::Get()->m_BoostersChangedEvent,
                               Qv::Delegate<void()>::create<&cMEKBuyInPopupScreen::OnBoostersChanged>(this));
    cPopupScreenBase::StartActivation();
    // Rows are shown, filled or hidden after the base activation, so that this choice is the one
    // that stands.
    SetupCompetitions();

    // Shown again after its follow-up box: that box's answer is this one's.
    if (m_Instance && m_Instance->m_FollowUp) {
        // No result yet, or a preempted box, is no answer: the popup stays open and the player can
        // choose again. A closed box declines this offer as well, and other results accept it.
        const Qv::s8 result = m_Instance->m_FollowUp->m_Result;
        if (result == cGUIMsgBoxInstance::ResultClosed) {
            m_TimerActive = false;
            Close(6);
        } else if (result != cGUIMsgBoxInstance::ResultNone && result != cGUIMsgBoxInstance::ResultPreempted) {
            m_TimerActive = false;
            m_Instance->m_Accepted = 1;
            // The signed result is passed on as an unsigned byte, so the code is never negative;
            // -2 would arrive as 254.
            Close(static_cast<Qv::u8>(result));
        }
    }
}

void cMEKBuyInPopupScreen::UpdateTimer(float dt)
{
    if (!m_Instance)
        return;
    // The remaining time is kept in the instance, so a popup that is shown again continues where
    // it stopped.
    m_Instance->m_RemainingTime -= dt;
    // Only a time below zero declines the offer; at exactly 0 the counter still reads "00".
    if (m_Instance->m_RemainingTime < 0.0f) {
        m_TimerActive = false;
        Close(6);
        return;
    }
    // Whole seconds are cut, not rounded: 5.9 shows as 5 and 0.4 as 0.
    const int seconds = m_Instance->m_RemainingTime < 1.0f ? 0 : static_cast<int>(m_Instance->m_RemainingTime);
    // The text is set only when the second changes. The length test covers a counter that OnUpdate
    // has blanked: resuming within the same second would otherwise leave it empty.
    if (seconds == m_ShownSeconds && m_CounterText.length() > 0)
        return;
    m_ShownSeconds = seconds;
    Qv::EmbeddedUcs2<8> text;
    // Padded with zeros to two digits, so 7 becomes "07".
    text.format("%n", Qv::fs32(seconds, 2, Qv::FormatPad::zero));
    SetCounter(text.view());
}

void cMEKBuyInPopupScreen::OnUpdate(float dt)
{
    if (!m_TimerActive)
        return;
    // Read again at each update, so whoever holds the instance can end the countdown; the counter
    // is then blanked once and later updates return early.
    m_TimerActive = m_Instance && m_Instance->m_TimerEnabled != 0;
    // While a purchase runs the clock stands still and the counter is blank. m_TimerActive stays
    // true, so the countdown goes on afterwards with the time that was left.
    if (m_TimerActive && !cMEKBuyBoosterProcess::s_HasActiveBuyProcess)
        UpdateTimer(dt);
    else
        SetCounter(Qv::PureUcs2());
}

void cMEKBuyInPopupScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    if (id == IdBuyIn) {
        OnBuyIn();
    } else if (id == IdBack) {
        // Stopped before closing, so that the countdown cannot close the popup as well.
        m_TimerActive = false;
        Close(6);
    }
}

void cMEKBuyInPopupScreen::OnBuyIn()
{
    // Asks for the count afresh instead of relying on the tile. The token is not taken here: the
    // popup only records the consent and closes with 0.
    if (MEKBuyInPopup::gServices->TokenCount() > 0) {
        if (m_Instance)
            m_Instance->m_Accepted = 1;
        m_TimerActive = false;
        Close(0);
        return;
    }
    if (MEKBuyInPopup::gServices->IsSignedIn() && MEKBuyInPopup::gServices->IsInternet()) {
        cKOROnlineConfig::sOfferList offers;
        MEKBuyInPopup::gServices->OfferList(Qv::PureString(MEKBuyInPopup::kTokenCode), offers);
        PlatformLib::PPtr<cGUIMsgBoxInstance> box;
        // With no offer or a single one the default pack's popup is enough; from two offers on the
        // player gets the choice between them.
        if (offers.m_Count < 2)
            box = new cMEKBuyBoosterMBoxInstance(MEKBuyInPopup::kTokenSlot, false);
        else
            box = new cMEKMultiOfferMBoxInstance(offers, MEKBuyInPopup::gServices->BuyInPopupTimer(), false);
        // Stored before the box opens, because StartActivation looks for it when this popup comes
        // back.
        if (m_Instance)
            m_Instance->m_FollowUp = box;
        cGUIMsgBoxHandler::Get()->OpenMsgBox(box.Get(), 0);
        return;
    }
    // The countdown rests while the message is open, so the offer cannot run out behind it;
    // OnSignInError starts it again.
    m_TimerActive = false;
    m_MessageBox = new cGUIMsgBoxProcess(Qv::PureString("QGS_SIGNIN_ERROR"), 4, 1, 0);
    m_MessageBox->AddFunction(Qv::PureString("MBOK"), 0,
                              cGUIMsgBoxProcess::Function::create<&cMEKBuyInPopupScreen::OnSignInError>(this));
}

// Also correct for an offer without a countdown: the next OnUpdate reads m_TimerEnabled and
// switches the timer off again.
void cMEKBuyInPopupScreen::OnSignInError(cGUIMsgBoxProcess*) { m_TimerActive = true; }

void cMEKBuyInPopupScreen::OnBoostersChanged()
{
    // Only the display needs this; OnBuyIn asks for the count itself.
    if (m_TokenTile)
        m_TokenTile->SetupBooster(cMEKBoosterComponent::TypeBuyIn, Qv::s16(MEKBuyInPopup::gServices->TokenCount()));
}

Qv::DynamicArray<cMEKBuyInPopupScreen::cCompInfo>
cMEKBuyInPopupScreen::ChooseCompetitions(const cCompetitionStat* stat, int rows, Qv::s64 current, Qv::s64 best)
{
    std::vector<cCompInfo> open;
    std::vector<cCompInfo> achieved;
    if (stat) {
        for (int index = 0; index < StatEntries; ++index) {
            const cCompetitionStat::sEntry& entry = stat->m_Entries[index];
            // "list" is the beaten flag, "present" the used one.
            const bool beaten = entry.list != 0;
            // Unused entries are dropped, and so are beaten ones, except for the player's own
            // record, which stays in the list marked as achieved.
            if (!entry.present || (beaten && index != OwnRecordEntry))
                continue;
            cCompInfo info;
            info.score = entry.value;
            info.text = Qv::Ucs2(entry.name.view());
            info.achieved = beaten ? 1 : 0;
            (beaten ? achieved : open).push_back(info);
        }
    }
    const auto greater = [](const cCompInfo& a, const cCompInfo& b) { return a.score > b.score; };
    // Highest score first; the stable sort keeps entries with equal scores in the order of the
    // table.
    std::stable_sort(open.begin(), open.end(), greater);
    std::stable_sort(achieved.begin(), achieved.end(), greater);

    Qv::DynamicArray<cCompInfo> shown;
    // One row is held back for an open goal when there is one: with 4 rows, k is 3 if anything is
    // open and 4 if not.
    const int k = open.empty() ? rows : rows - 1;
    const int achievedCount = static_cast<int>(achieved.size());
    // Only the own record can be in this list, so it has at most one entry, and that one goes
    // above the open goals.
    for (int i = std::max(0, achievedCount - k - 1); i < achievedCount && shown.getCount() < k; ++i)
        shown.add(achieved[size_t(i)]);
    // Fills the remaining rows from the highest score down. With 4 rows, one achieved and five
    // open goals, the three highest are shown and the two lowest left out.
    for (size_t i = 0; i < open.size() && shown.getCount() < rows; ++i)
        shown.add(open[i]);

    // With nothing to list, the distance to the player's best score serves as the goal: best 5000
    // and current 3200 give 1800. Once the current score is above the best, the list stays empty.
    if (shown.getCount() == 0 && best >= current) {
        Qv::u16 buffer[32];
        Qv::StaticUcs2 score(buffer, 32);
        // Never abbreviated.
        getScoreString(best - current, score, LLONG_MAX);
        Qv::EmbeddedUcs2<256> text;
        text.format(MEKBuyInPopup::TableText(Qv::PureString("CH_ATTEMPT_OWN_ALLTIME_BUYIN")), Qv::PureUcs2(score));
        cCompInfo info;
        info.text = Qv::Ucs2(text.view());
        shown.add(info);
    }
    return shown;
}

void cMEKBuyInPopupScreen::SetupCompetitions()
{
    const cRunningTableGame* game = cRunningTableGame::Get();
    // Without a running game there are no entries and the score counts as 0, so the list falls
    // back to the line about the best score.
    const cCompetitionStat* stat = game ? game->GetRunningCompetitionStat() : nullptr;
    const Qv::s64 current = game ? game->GetRunningGameScore() : 0;
    const Qv::s64 best = userProfile.tableNode(m_TableId).bestScore;
    const Qv::DynamicArray<cCompInfo> shown = ChooseCompetitions(stat, m_Rows.getCount(), current, best);
    // Emptied first, since the rows are added anew at each showing and would otherwise be in the
    // layout twice.
    if (m_Layout)
        m_Layout->m_Objects.removeAll();
    for (Qv::s32 i = 0; i < m_Rows.getCount(); ++i) {
        cMEKBuyInCompetitionRow* row = m_Rows[i];
        if (i < shown.getCount()) {
            // Activated before it is filled: Activate shows the whole row, and Refresh then
            // decides about the icon.
            row->Activate();
            row->Refresh(shown[i].text, shown[i].achieved != 0);
            if (m_Layout)
                m_Layout->AddObject(&row->GetLayoutObject());
        } else {
            // Hides a row left over from an earlier showing. It is not added to the layout either,
            // so only the rows in use are centred.
            row->Deactivated();
        }
    }
    // Comes last, when the layout holds its final set of rows.
    if (m_ChallengeArea)
        m_ChallengeArea->UpdateLayout();
}

void cMEKBuyInPopupScreen::Deactivated()
{
    // A popup that is not shown needs no recount; StartActivation reads the count and registers
    // again.
    m_BoostersHandler.Unregister();
    cPopupScreenBase::Deactivated();
}
