/*
 * Shows how far the player has come with a table's three egg unlock steps: a cumulative score, a
 * score in one game and a score with one ball. ProcessPane stores the table and UpdateEggs redraws
 * everything, on activation and on a table change while the movie is shown. UpdateEggs reads the
 * unlock bits and targets from the progress handler, adds the scores of a running single game, and
 * gives each egg either a plain text (ShowState) or a bar (ShowProgress). The texts and flags are
 * also kept in the egg records, so they exist even where the movie lacks a node.
 */
#include "TOV_GUI/InfoPane/MEK/KOREggsUnlockProgressPane.h"

#include <climits>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "score_text.h"
#include "table_info_holder.h"

namespace {

// A score in full with thousands grouping.
struct ScoreString {
    // With LLONG_MAX as the limit, scores below it are not shortened to millions. The longest
    // value has 19 digits and 6 separators, 25 characters, which fits the 32. The text lies in
    // this object's own buffer, so the object must live until the text has been formatted or
    // copied.
    explicit ScoreString(long long score) : text(buffer, 32) { getScoreString(score, text, LLONG_MAX); }
    Qv::u16 buffer[32];
    Qv::StaticUcs2 text;
};

// A single game (not hot seat, not split play) runs under the menus.
const cRunningTableGame* RunningSingleGame()
{
    // Callers read null as no game to count, so a game of another type is treated like no game at
    // all.
    const cRunningTableGame* game = cRunningTableGame::Get();
    return game && game->GetRunningGameType() == 0 ? game : nullptr;
}

// Sums that do not fit stay at the largest score.
long long Add(long long a, long long b)
{
    long long sum = 0;
    // A sum can overflow only when both values have the same sign, so the sign of b tells which
    // end was passed: LLONG_MAX plus 1 stays LLONG_MAX.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    return sum;
}

} // namespace

RTI_DEFINE_CLASS(cKOREggsUnlockProgressPane)
void cKOREggsUnlockProgressPane::InitClass(cClassRTIBase* rti, cKOREggsUnlockProgressPane* p)
{
    rti->AddParent<cInfoPane>(p);
}

cKOREggsUnlockProgressPane::cKOREggsUnlockProgressPane() = default;
cKOREggsUnlockProgressPane::~cKOREggsUnlockProgressPane() = default;

Qv::String cKOREggsUnlockProgressPane::ContentRoot() const
{
    return m_ContentRoot.isEmpty() ? Qv::String("Root") : m_ContentRoot;
}

bool cKOREggsUnlockProgressPane::MovieShown() const
{
    const GUI::cGUIScreen* screen = GetScreen();
    return screen && screen->GetMovie() && screen->GetMovie()->IsShown();
}

void cKOREggsUnlockProgressPane::OnPostInitialize()
{
    // With no table stored, the first real table id differs from it and passes the test in
    // ProcessPane.
    m_TableID = -1;
    SetupNodes();
}

// Binds the root and the parts of each egg. It can run again for another movie, so every owner is
// unbound first; otherwise a part the new movie lacks would keep its old node.
void cKOREggsUnlockProgressPane::SetupNodes()
{
    m_Root.Invalidate();
    for (sEggInfo& egg : m_Eggs) {
        for (cGUIQVMovieNodeOwner* owner : {&egg.m_Egg, &egg.m_Open, &egg.m_Close, &egg.m_Desc, &egg.m_DescProgress,
                                            &egg.m_Progress, &egg.m_ProgressText, &egg.m_ProgressAnim})
            owner->Invalidate();
    }
    GUI::cGUIScreen* screen = GetScreen();
    if (screen && screen->GetMovie()) {
        const Qv::SharedPointer<cGUIQVMovie>& movie = screen->GetMovie();
        if (cGUIQVMovieNode* root = movie->GetNode(Qv::PureString(ContentRoot()))) {
            m_Root.Set(movie, root);
            for (int i = 0; i < EggCount; ++i) {
                sEggInfo& egg = m_Eggs[i];
                Qv::EmbeddedString<16> name;
                // Nodes are numbered from 1, so index 0 looks for "Egg1".
                name.format("Egg%n", Qv::fs32(i + 1));
                cGUIQVMovieNode* node = m_Root.FindNodeByName(name.view());
                // An egg missing from the movie keeps all its parts unbound, and the others are
                // still bound.
                if (!node)
                    continue;
                egg.m_Egg.Set(movie, node);
                const struct {
                    cGUIQVMovieNodeOwner* owner;
                    const char* path;
                } parts[] = {{&egg.m_Open, "Open"},
                             {&egg.m_Close, "Close"},
                             {&egg.m_Desc, "Desc"},
                             {&egg.m_DescProgress, "DescProgress"},
                             {&egg.m_Progress, "Progress"},
                             {&egg.m_ProgressText, "Progress.Text"},
                             {&egg.m_ProgressAnim, "Progress.Anim"}};
                // The paths are relative to the egg's node, so the same names serve every egg. A
                // missing part is simply left unbound.
                for (const auto& part : parts)
                    if (cGUIQVMovieNode* child = egg.m_Egg.FindNodeByName(Qv::PureString(part.path)))
                        part.owner->Set(movie, child);
            }
        }
    }
    // The base step runs even when there is no movie or root.
    cInfoPane::SetupNodes();
}

void cKOREggsUnlockProgressPane::Activate(int flags)
{
    // The eggs are redrawn on each activation. This catches up with a table chosen while the movie
    // was hidden and with scores made since the last drawing.
    ActivatePane(static_cast<unsigned int>(flags));
    UpdateEggs();
}

void cKOREggsUnlockProgressPane::Deactivate(int flags) { DeActivatePane(static_cast<unsigned int>(flags)); }

// The border is set again before each rendering, so the content stays clipped if the clip area has
// changed.
void cKOREggsUnlockProgressPane::OnPreRender()
{
    const cGUIQVMovieNodeOwner& clip = GetContentClipArea();
    if (clip.IsValid() && m_Root.IsValid())
        m_Root.SetWorldBorder(clip, 0);
}

// Takes over a new table. An index of -1 or the table already stored changes nothing, so a
// repeated call does not redraw the scores.
void cKOREggsUnlockProgressPane::ProcessPane(bool, int tableId, int tableIndex)
{
    if (tableIndex == -1 || tableId == m_TableID)
        return;
    // The index is used only for this range test; everything else works with the table id.
    if (tableIndex < 0 || tableIndex >= gTableInfoHolder.entries.getCount())
        return;
    m_TableID = tableId;
    // A hidden pane only remembers the table; the next Activate draws it.
    if (MovieShown())
        UpdateEggs();
}

// Whether the pane counts as valid depends on the online configuration alone, not on the table or
// its progress.
bool cKOREggsUnlockProgressPane::IsDataValid() { return cQGSOnlineConfigBase::Current().IsEggUnlockEnabled(); }

void cKOREggsUnlockProgressPane::HeaderName(Qv::Ucs2& out) const
{
    // The id -1 skips the lookup. A table that is not found gives an empty name, so the header
    // never keeps the previous table's name.
    const Qv::SharedPointer<cTableInfoBase> entry =
        m_TableID == -1 ? Qv::SharedPointer<cTableInfoBase>() : gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID);
    if (entry)
        out = entry->GetName();
    else
        out = InfoPaneTexts::Empty();
}

void cKOREggsUnlockProgressPane::Activated()
{
    cInfoPane::Activated();
    HeaderName(m_Header);
    SetHeaderText(m_Header);
}

Qv::PureUcs2 cKOREggsUnlockProgressPane::GetHeaderText()
{
    // The name is looked up on each call because the table can change after Activated. It is kept
    // in a member, since the returned view must outlive this call.
    HeaderName(m_Header);
    return m_Header;
}

// --- drawing ------------------------------------------------------------------------

void cKOREggsUnlockProgressPane::WriteText(cGUIQVMovieNodeOwner& owner, const Qv::PureUcs2& text,
                                           Qv::EmbeddedUcs2<128>& shown)
{
    // The text is recorded before the node is checked, so the record is right even without a text
    // node.
    shown.set(text);
    if (owner.IsValid() && owner.AsTextNode())
        owner.SetScaleText(text, -1.0f, MinimumFontSize);
}

// Writes "current/target" and moves the bar. The value is held between 0 and the target: 1500 of
// 1000 is shown as 1000 of 1000 with a full bar, and a target of -5 gives 0 of 0 with an empty
// one.
void cKOREggsUnlockProgressPane::ShowBar(sEggInfo& egg, long long current, long long target)
{
    if (current <= 0)
        current = 0;
    if (current > target)
        current = target;
    // A target below 0 makes the value negative again: it shows as 0.
    if (current < 0)
        current = 0;
    const ScoreString value(current);
    const ScoreString goal(target < 0 ? 0 : target);
    Qv::EmbeddedUcs2<128> text;
    text.format("%n/%n", Qv::PureUcs2(value.text), Qv::PureUcs2(goal.text));
    WriteText(egg.m_ProgressText, text.view(), egg.m_ProgressTextShown);
    // The ratio in floating point: a target of 0 or less is an empty bar.
    float ratio = target > 0 ? static_cast<float>(static_cast<double>(current) / static_cast<double>(target)) : 0.0f;
    // Written as a negated comparison so that a value that is not a number would also become 0.
    if (!(ratio > 0.0f))
        ratio = 0.0f;
    if (ratio > 1.0f)
        ratio = 1.0f;
    egg.m_Fill = ratio;
    if (egg.m_ProgressAnim.IsValid()) {
        cGameGUIQVAnim* player = egg.m_ProgressAnim.AsAnim();
        // The rate is a divisor below, so it has to be above 0. Length divided by rate is the full
        // play time: with length 100 and rate 50 that is 2, and a ratio of 0.25 sets the animation
        // to 0.5.
        if (player && player->m_Animation && player->m_Iterator.m_instance && player->m_Animation->m_rate > 0.0f)
            player->m_Iterator.setToAndApply(ratio * (player->m_Animation->m_length / player->m_Animation->m_rate));
    }
}

// The counterpart of ShowProgress. Each of the two also clears the texts that only the other uses,
// so an egg can switch between them without leaving old text behind.
void cKOREggsUnlockProgressPane::ShowState(sEggInfo& egg, const Qv::PureUcs2& description)
{
    const Qv::PureUcs2 empty = InfoPaneTexts::Empty();
    WriteText(egg.m_Desc, description, egg.m_DescShown);
    WriteText(egg.m_DescProgress, empty, egg.m_DescProgressShown);
    WriteText(egg.m_ProgressText, empty, egg.m_ProgressTextShown);
    egg.m_BarShown = false;
    if (egg.m_Progress.IsValid())
        egg.m_Progress.Hide();
}

void cKOREggsUnlockProgressPane::ShowProgress(sEggInfo& egg, const Qv::PureUcs2& target, long long current,
                                              long long goal)
{
    // ShowBar writes the numbers and the fill before the progress node is shown, so the bar does
    // not appear with old values.
    ShowBar(egg, current, goal);
    WriteText(egg.m_DescProgress, target, egg.m_DescProgressShown);
    WriteText(egg.m_Desc, InfoPaneTexts::Empty(), egg.m_DescShown);
    egg.m_BarShown = true;
    if (egg.m_Progress.IsValid())
        egg.m_Progress.Show();
}

void cKOREggsUnlockProgressPane::UpdateEggs()
{
    const cKOREggUnlockProgressHandler& handler = EggUnlockProgressHandler();
    // Bit 0 stands for the first step, bit 1 for the second and bit 2 for the third; a set bit
    // means the step is done.
    const int bits = handler.GetTableEggUnlockProgress(m_TableID);
    const cRunningTableGame* game = RunningSingleGame();
    const long long gameScore = game ? game->GetRunningGameScore() : 0;

    // Step 1: the cumulative score (with the running game's score).
    const long long cumulativeTarget = handler.GetRequiredComulativeScore(m_TableID);
    if (bits & 1) {
        ShowState(m_Eggs[0], InfoPaneTexts::Of("EGG_CONDITION_COMPLETE"));
    } else {
        const ScoreString target(cumulativeTarget);
        Qv::EmbeddedUcs2<128> text;
        text.format(InfoPaneTexts::Of("EGG_INFO_PANEL_SCORE"), Qv::PureUcs2(target.text));
        // This step has a bar even without a running game, from the stored score alone. With 700
        // stored, 500 in the running game and a target of 1000, the sum of 1200 fills the bar, yet
        // the egg stays closed until its bit is set.
        ShowProgress(m_Eggs[0], text.view(), Add(handler.GetComulativEggProgress(m_TableID), gameScore),
                     cumulativeTarget);
    }

    // Step 2: one game.
    {
        const long long oneGame = handler.GetRequiredOneGameScore(m_TableID);
        const ScoreString target(oneGame);
        Qv::EmbeddedUcs2<128> text;
        text.format(InfoPaneTexts::Of("EGG_INFO_PANEL_1_SESSION"), Qv::PureUcs2(target.text));
        // The order of the tests matters. Bits of 0 ask for the first egg, bits of 1 give a bar
        // during a game and the condition text otherwise, and bits of 3 show the step as complete.
        if (!(bits & 1))
            ShowState(m_Eggs[1], InfoPaneTexts::Of("EGG_UNLOCK_1ST_EGG_FIRST"));
        else if (!(bits & 2) && game)
            ShowProgress(m_Eggs[1], text.view(), gameScore, oneGame);
        else
            ShowState(m_Eggs[1], (bits & 2) ? InfoPaneTexts::Of("EGG_CONDITION_COMPLETE") : text.view());
    }

    // Step 3: one ball (reachable by step 2 alone).
    {
        const long long oneBall = handler.GetRequiredOneBallScore(m_TableID);
        const ScoreString target(oneBall);
        Qv::EmbeddedUcs2<128> text;
        text.format(InfoPaneTexts::Of("EGG_INFO_PANEL_BALL"), Qv::PureUcs2(target.text), Qv::fs32(1));
        // Only the second step's bit is tested, not the first one's. The bar then follows the
        // score of the current ball, not that of the whole game.
        if (!(bits & 2))
            ShowState(m_Eggs[2], InfoPaneTexts::Of("EGG_UNLOCK_2ND_EGG_FIRST"));
        else if (!(bits & 4) && game)
            ShowProgress(m_Eggs[2], text.view(), game->GetRunningBallScore(), oneBall);
        else
            ShowState(m_Eggs[2], (bits & 4) ? InfoPaneTexts::Of("EGG_CONDITION_COMPLETE") : text.view());
    }

    for (int i = 0; i < EggCount; ++i) {
        sEggInfo& egg = m_Eggs[i];
        // The egg pictures follow the unlock bits and not the bars: bits of 3 open the first two
        // eggs and leave the third closed.
        egg.m_OpenShown = (bits & (1 << i)) != 0;
        if (egg.m_Open.IsValid()) {
            if (egg.m_OpenShown)
                egg.m_Open.Show();
            else
                egg.m_Open.Hide();
        }
        // Open and closed pictures are checked separately, so a movie may have just one of them.
        if (egg.m_Close.IsValid()) {
            if (egg.m_OpenShown)
                egg.m_Close.Hide();
            else
                egg.m_Close.Show();
        }
    }
}
