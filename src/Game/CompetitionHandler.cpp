/*
 * Builds the list of scores a player can chase during a table game and the texts that announce
 * them. Update collects entries from the friends' leaderboards, the profile and the egg unlock
 * progress, turns each into a table score to reach, and sorts them. FindCompetition then selects
 * the entry to chase, and FindBeatenCompetition the one just passed. GetNotice words that
 * selection, while the score counter uses GetProgressText for its own line pair. The selection is
 * an index into the list, so Update has to find it again after each rebuild.
 */
#include "CompetitionHandler.h"

#include <climits>

#include "Process/FriendsLBInfoHolder.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "base/format.h"
#include "net.h"
#include "score_text.h"
#include "string_table.h"
#include "table_flow.h"
#include "table_info.h"
#include "user_profile.h"

namespace {

// The super-score board of the friends' leaderboards.
constexpr int kCompetitionSuperScoreBoard = 1;
constexpr float kCompetitionBoardMaxAge = 300.0f;
// One point of super score is this much table score.
constexpr Qv::u64 kCompetitionSuperScoreUnit = 1000000;

// The keys of each kind without their line digit ('0' the first line, '1'
// the second): passed, attempt, progress.
struct sCompetitionKindKeys {
    const char* passed;
    const char* attempt;
    const char* progress;
};
// The row number is the kind, so the order must match the numbers passed to AddCompetition: 0 and
// 2 for the player's own scores, 4 and 6 for friends, 9 to 11 for eggs.
constexpr sCompetitionKindKeys kCompetitionKeys[CompetitionHandler::kKinds] = {
    {"CH_CONG_OWN_ALLTIME_", "CH_ATTEMPT_OWN_ALLTIME_", "CH_OWN_ALLTIME_"},
    {"CH_CONG_OWN_WEEKLY_", "CH_ATTEMPT_OWN_WEEKLY_", "CH_OWN_WEEKLY_"},
    {"CH_CONG_OWN_SUPERSCORE_", "CH_ATTEMPT_OWN_SUPERSCORE_", "CH_OWN_SUPERSCORE_"},
    {"CH_CONG_OWN_TOURNAMENT_", "CH_ATTEMPT_OWN_TOURNAMENT_", "CH_OWN_TOURNAMENT_"},
    {"CH_CONG_OPPONENT_ALLTIME_", "CH_ATTEMPT_OPPONENT_ALLTIME_", "CH_OPPONENT_ALLTIME_"},
    {"CH_CONG_OPPONENT_WEEKLY_", "CH_ATTEMPT_OPPONENT_WEEKLY_", "CH_OPPONENT_WEEKLY_"},
    {"CH_CONG_OPPONENT_SUPERSCORE_", "CH_ATTEMPT_OPPONENT_SUPERSCORE_", "CH_OPPONENT_SUPERSCORE_"},
    {"CH_CONG_OPPONENT_TOURNAMENT_", "CH_ATTEMPT_OPPONENT_TOURNAMENT_", "CH_OPPONENT_TOURNAMENT_"},
    {"CH_CONG_OPPONENT_LOCAL_", "CH_ATTEMPT_OPPONENT_LOCAL_", "CH_OPPONENT_LOCAL_"},
    {"EGG_HATCHED_1_TOAST_", "EGG_CH_SCORE_TOAST_PROGRESS_", "EGG_CH_SCORE_"},
    {"EGG_HATCHED_2_TOAST_", "EGG_CH_SESSION_TOAST_PROGRESS_", "EGG_CH_SESSION_"},
    {"EGG_HATCHED_3_TOAST_", "EGG_CH_BALL_TOAST_PROGRESS_", "EGG_CH_BALL_"},
};

const sCompetitionKindKeys& CompetitionKeysOf(int kind)
{
    return kCompetitionKeys[kind >= 0 && kind < CompetitionHandler::kKinds ? kind : 0];
}

// The string table's text of the key with its line digit.
Qv::Ucs2 CompetitionKeyText(const char* stem, int line)
{
    Qv::EmbeddedString<64> key;
    key.format("%n%n", Qv::PureString(stem), Qv::fs32(line));
    Qv::Ucs2 text;
    if (StringTable::sInstance) {
        const Qv::PureUcs2 found = StringTable::sInstance->getData(key.view());
        text.set(found.units(), found.length());
    }
    return text;
}

Qv::Ucs2 FormatCompetitionKey(const char* stem, int line, Qv::s32 count, const Qv::FormatParameter_Ucs2* params)
{
    const Qv::Ucs2 pattern = CompetitionKeyText(stem, line);
    Qv::Ucs2 text;
    text.formatv(Qv::PureUcs2(pattern.units(), pattern.length()), count, params);
    return text;
}

// The whole number with its thousands grouping.
struct sCompetitionScoreText {
    explicit sCompetitionScoreText(Qv::s64 score)
    {
        Qv::StaticUcs2 out(units, 32);
        getScoreString(score, out, LLONG_MAX);
        length = out.length();
    }
    Qv::PureUcs2 view() const { return Qv::PureUcs2(units, length); }
    // The view points into this buffer, so the object has to stay alive until the formatting is
    // done.
    Qv::u16 units[32];
    Qv::s32 length = 0;
};

// (super score + 1) x 1,000,000 - others, without signed overflow: the
// table score that lifts the player's super score above the given one.
Qv::s64 CompetitionSuperScoreNeed(Qv::s64 superScore, Qv::s64 others)
{
    // With a super score of 41 and 30,500,000 on the other tables, this table needs 42,000,000 -
    // 30,500,000 = 11,500,000. An unknown super score of -1 makes the first term 0, so the result
    // is not positive unless the others' sum is negative.
    const Qv::u64 need = (Qv::u64(superScore) + 1u) * kCompetitionSuperScoreUnit - Qv::u64(others);
    return static_cast<Qv::s64>(need);
}

// The target minus the score, wrapping rather than overflowing.
Qv::s64 CompetitionRemaining(const CompetitionHandler::Competition& competition, Qv::s64 score)
{
    return static_cast<Qv::s64>(Qv::u64(competition.target) - Qv::u64(score));
}

PlatformLib::OnlineID CompetitionSignedInUser()
{
    return PlatformLib::OnlineID(static_cast<long long>(gQANGameServer.GetUserID()));
}

PlatformLib::OnlineID CompetitionNoOpponent()
{
    PlatformLib::OnlineID id;
    id.SetInvalid();
    return id;
}

CompetitionHandler* MakeCompetitionHandler()
{
    return new CompetitionHandlerImpl;
}

CompetitionScoreCounter* MakeCompetitionCounter()
{
    return new CompetitionScoreCounterImpl;
}

} // namespace

void CompetitionHandlerImpl::Install()
{
    CompetitionHandler::SetFactory(&MakeCompetitionHandler);
    CompetitionScoreCounter::SetFactory(&MakeCompetitionCounter);
}

void CompetitionHandlerImpl::Uninstall()
{
    CompetitionHandler::SetFactory(nullptr);
    CompetitionScoreCounter::SetFactory(nullptr);
}

CompetitionHandlerImpl::CompetitionHandlerImpl() = default;

CompetitionHandlerImpl::~CompetitionHandlerImpl() = default;

void CompetitionHandlerImpl::PostInitialize()
{
    // The user is stored before the events are registered, so that Reset can tell a real change of
    // user from other events.
    m_User = net.GetGameServerUser();
    m_UserHandler.Register(net.eUserEvents,
                           Qv::Delegate<void(int)>::create<&CompetitionHandlerImpl::OnUserEvent>(this));
}

void CompetitionHandlerImpl::OnUserEvent(int kind)
{
    if (kind >= 1 && kind <= 3)
        Reset(false);
}

// The two best scores are dropped only when the user id has changed, since they belong to the
// user; -1 marks them as unknown. The base class part runs in either case.
void CompetitionHandlerImpl::Reset(bool clearLegalState)
{
    const PlatformLib::OnlineID& user = net.GetGameServerUser();
    if (user.GetID() != m_User.GetID()) {
        m_BestSuperScore = -1;
        m_TableBest = -1;
        m_User = user;
    }
    CompetitionHandler::Reset(clearLegalState);
}

// The target is the table score to pass, while the shown value is what the texts print; for a
// super score these differ, such as 11,500,000 against 41. Position is the leaderboard row counted
// from 1, or 0 for entries that are not a friend's.
void CompetitionHandlerImpl::AddCompetition(int kind, Qv::s64 target, Qv::s64 shown, int position,
                                            const Qv::PureUcs2& name, const PlatformLib::OnlineID& opponent)
{
    Competition& c = m_Competitions.add();
    c.kind = kind;
    c.target = target;
    c.shownValue = shown;
    c.position = position;
    c.name.set(name);
    c.opponent = opponent;
}

// Rebuilds the whole list and keeps the selection if the same entry turns up again. The player's
// best scores only ever rise here, from the profile and from the player's own leaderboard row, and
// each is brought up to date before the entries that depend on it are made.
void CompetitionHandlerImpl::Update(Qv::s64 score)
{
    const int contextId = m_Table ? m_Table->contextId : -1;
    const bool hasNode = contextId >= 0 && contextId < userProfile.nTableNodes();
    const Qv::s64 own = hasNode ? userProfile.tableNode(contextId).bestScore : 0;
    if (own > m_TableBest)
        m_TableBest = own;

    Competition kept;
    const bool keep = m_Selected >= 0 && m_Selected < m_Competitions.getCount();
    // A copy, because the list is emptied before the entry is looked up again.
    if (keep)
        kept = m_Competitions[m_Selected];
    m_Competitions.removeAll();
    m_Selected = -1;

    // The sum of the other tables' bests, wrapping as the server's sum does
    // rather than overflowing.
    Qv::u64 sum = 0;
    for (int id = 0; id < userProfile.nTableNodes(); ++id)
        sum += Qv::u64(userProfile.tableNode(id).bestScore);
    const Qv::s64 others = static_cast<Qv::s64>(sum - Qv::u64(own));

    // With any other legal state no score entries are made at all, neither friends' nor the
    // player's own; only the egg entries further down remain possible.
    if (m_LegalState == 0) {
        const Qv::SharedPointer<FriendsLBNode> board = FriendsLBInfoHolder::GetLBData(kCompetitionSuperScoreBoard, kCompetitionBoardMaxAge);
        if (board && board->m_HasData && board->m_Data) {
            const FriendsLBData& data = *board->m_Data;
            const int mine = data.m_OwnIndex >= 0 && data.m_OwnIndex < data.m_Count ? data.m_OwnIndex : -1;
            if (mine >= 0 && data.m_Entries[mine].m_Score >= 0 && data.m_Entries[mine].m_Score > m_BestSuperScore)
                m_BestSuperScore = data.m_Entries[mine].m_Score;
            const Qv::s64 need = CompetitionSuperScoreNeed(m_BestSuperScore, others);
            // A need below 1 means that the other tables alone already lift the sum past this
            // super score, so there is nothing to chase on this table.
            if (need >= 1)
                AddCompetition(2, need, m_BestSuperScore, 0, Qv::PureUcs2(), CompetitionSignedInUser());
            // Only the rows above the player's own are candidates; a player who is not on the
            // board gets all of them.
            const int ahead = mine >= 0 ? mine : data.m_Count;
            for (int row = 0; row < ahead; ++row) {
                const sFriendsLBEntry& entry = data.m_Entries[row];
                if (entry.m_Score < 1)
                    continue;
                const Qv::s64 rowNeed = CompetitionSuperScoreNeed(entry.m_Score, others);
                if (rowNeed >= 1)
                    AddCompetition(6, rowNeed, entry.m_Score, row + 1, entry.m_Name.view(), entry.m_UserID);
            }
        }
    }

    if (m_LegalState == 0 && m_Table) {
        const Qv::SharedPointer<FriendsLBNode> board =
            FriendsLBInfoHolder::GetLBData(m_Table->leaderboardIdAllTime, kCompetitionBoardMaxAge);
        if (board && board->m_HasData && board->m_Data) {
            const FriendsLBData& data = *board->m_Data;
            const int mine = data.m_OwnIndex >= 0 && data.m_OwnIndex < data.m_Count ? data.m_OwnIndex : -1;
            // The board can know a higher score than the profile. It has to be taken over before
            // the loop, which compares friends with m_TableBest.
            if (mine >= 0 && data.m_Entries[mine].m_Score >= 1 && data.m_Entries[mine].m_Score > m_TableBest)
                m_TableBest = data.m_Entries[mine].m_Score;
            for (int row = 0; row < data.m_Count; ++row) {
                const sFriendsLBEntry& entry = data.m_Entries[row];
                // Here the scores decide, not the rows: with a best of 3,000,000, a friend at
                // 5,000,000 is listed and one at 2,000,000 is not.
                if (row == mine || entry.m_Score < 1 || entry.m_Score <= m_TableBest)
                    continue;
                AddCompetition(4, entry.m_Score, entry.m_Score, row + 1, entry.m_Name.view(), entry.m_UserID);
            }
        }
    }

    // Comes after the leaderboard block so that the target is the higher of the profile's and the
    // board's score.
    if (m_TableBest >= 1 && m_LegalState == 0)
        AddCompetition(0, m_TableBest, m_TableBest, 0, Qv::PureUcs2(), CompetitionSignedInUser());

    if (cQGSOnlineConfigBase::Current().IsEggUnlockEnabled())
        AddUnlockCompetition(score);

    struct sByCompare {
        static int compare(const Competition& a, const Competition& b) { return Competition::compare(a, b); }
    };
    // Both Find methods walk the list from the front, so this order decides which entry they pick.
    m_Competitions.sort(sByCompare());

    if (keep) {
        for (Qv::s32 i = 0; i < m_Competitions.getCount(); ++i) {
            const Competition& c = m_Competitions[i];
            // The old index means nothing after the rebuild, so the entry is recognised by its
            // content. If its target has moved or it is gone, nothing stays selected.
            if (c.kind == kept.kind && c.target == kept.target && c.name.view() == kept.name.view()) {
                m_Selected = i;
                break;
            }
        }
    }
}

// Adds an entry for the first egg condition still open, taken in the order of bits 1, 2 and 4.
// With progress 3, for example, only the one-ball entry is added; with all three bits set, none
// is.
void CompetitionHandlerImpl::AddUnlockCompetition(Qv::s64 score)
{
    if (!m_Table)
        return;
    const int id = m_Table->contextId;
    cKOREggUnlockProgressHandler& unlock = EggUnlockProgressHandler();
    const int bits = unlock.GetTableEggUnlockProgress(id);
    if ((bits & 1) == 0) {
        const Qv::s64 required = unlock.GetRequiredComulativeScore(id);
        // Only the missing part is the target: with 10,000,000 required and 4,000,000 collected it
        // is 6,000,000, while the texts still show 10,000,000.
        AddCompetition(9, required - unlock.GetComulativEggProgress(id), required, 0, Qv::PureUcs2(), CompetitionNoOpponent());
    } else if ((bits & 2) == 0) {
        const Qv::s64 required = unlock.GetRequiredOneGameScore(id);
        AddCompetition(10, required, required, 0, Qv::PureUcs2(), CompetitionNoOpponent());
    } else if ((bits & 4) == 0) {
        GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
        cZoruzozMetaGame* meta = flow ? flow->getMetaGame() : nullptr;
        if (!meta)
            return;
        // With 2,000,000 required, a table score of 5,000,000 and 500,000 of it from this ball,
        // the target is 6,500,000. It stays there while both scores grow by the same amount.
        const Qv::s64 required = unlock.GetRequiredOneBallScore(id);
        // The table score at which the running ball reaches the target.
        const Qv::s64 target = static_cast<Qv::s64>(Qv::u64(required) + Qv::u64(score) -
                                                    Qv::u64(meta->GetCurrentBallScore()));
        AddCompetition(11, target, required, 0, Qv::PureUcs2(), CompetitionNoOpponent());
    }
}

// Decides on the first entry whose target lies above the score and looks no further. If that entry
// does not qualify, m_Selected keeps its former value, so a selection is replaced here but never
// cleared.
void CompetitionHandlerImpl::FindCompetition(Qv::s64 score)
{
    for (Qv::s32 i = 0; i < m_Competitions.getCount(); ++i) {
        const Competition& c = m_Competitions[i];
        if (c.target <= score)
            continue;
        switch (c.kind) {
        // These kinds qualify at any distance from the score.
        case 4:
        case 5:
        case 6:
        case 8:
            m_Selected = i;
            return;
        case 9:
            // The missing part has to be small enough against the whole requirement. If it is not,
            // the entry can still qualify through the distance test below.
            if (float(c.shownValue) * kProgressFactor > float(c.target)) {
                m_Selected = i;
                return;
            }
            break;
        default:
            break;
        }
        if (float(c.target) * kNearFactor <= float(score))
            m_Selected = i;
        return;
    }
}

// Selects the next target that the score has passed and remembers it, so that each is announced
// once. With targets 1,000,000 and 2,000,000 in that order, a score of 2,500,000 and no target
// passed before, the first call selects one, the second call the other, and a third call leaves
// nothing selected. A score equal to the target has not beaten it.
void CompetitionHandlerImpl::FindBeatenCompetition(Qv::s64 score)
{
    m_Selected = -1;
    for (Qv::s32 i = 0; i < m_Competitions.getCount(); ++i) {
        const Competition& c = m_Competitions[i];
        if (c.target < score && c.target > m_LastPassedTarget) {
            m_LastPassedTarget = c.target;
            m_Selected = i;
            return;
        }
    }
}

void CompetitionHandlerImpl::GetNotice(bool passed, Qv::s64 score, Qv::Ucs2& top, Qv::Ucs2& bottom) const
{
    const Competition* selected = GetSelected();
    if (!selected) {
        CompetitionHandler::GetNotice(passed, score, top, bottom);
        return;
    }
    top = GetDescTop(*selected, passed, score);
    bottom = GetDescBottom(*selected, passed, score);
}

Qv::EmbeddedUcs2<32> CompetitionHandlerImpl::GetName(const Competition& competition)
{
    // A temporary leaderboard entry is filled so that its GetName chooses the name to display from
    // the id and the stored name.
    sFriendsLBEntry entry;
    entry.m_UserID = competition.opponent;
    entry.m_Name = competition.name;
    Qv::EmbeddedUcs2<32> name;
    entry.GetName(name);
    return name;
}

Qv::Ucs2 CompetitionHandlerImpl::GetDescTop(const Competition& competition, bool passed, Qv::s64 score)
{
    const sCompetitionKindKeys& keys = CompetitionKeysOf(competition.kind);
    const Qv::EmbeddedUcs2<32> nameText = GetName(competition);
    // The parameters point at their values: every value is a named local.
    const Qv::PureUcs2 name = nameText.view();
    const Qv::fs32 zero(0);
    const Qv::fs32 position(competition.position);
    if (passed) {
        // The patterns refer to parameters by place, so the zeros hold the unused places and keep
        // the position fourth. In the attempt text below it comes fifth.
        const Qv::FormatParameter_Ucs2 params[4] = {name, zero, zero, position};
        return FormatCompetitionKey(keys.passed, 0, 4, params);
    }
    const sCompetitionScoreText shownText(competition.shownValue);
    const sCompetitionScoreText remainingText(CompetitionRemaining(competition, score));
    const Qv::PureUcs2 shown = shownText.view();
    const Qv::PureUcs2 remaining = remainingText.view();
    const Qv::PureUcs2 empty;
    const Qv::FormatParameter_Ucs2 params[5] = {name, shown, remaining, empty, position};
    return FormatCompetitionKey(keys.attempt, 0, 5, params);
}

Qv::Ucs2 CompetitionHandlerImpl::GetDescBottom(const Competition& competition, bool passed, Qv::s64 score)
{
    const sCompetitionKindKeys& keys = CompetitionKeysOf(competition.kind);
    const Qv::fs32 zero(0);
    const Qv::fs32 one(1);
    const Qv::fs32 position(competition.position);
    if (passed) {
        const Qv::fs64 value(competition.shownValue);
        // The second line leads with the value instead of the name, and as a plain number rather
        // than a grouped score text.
        const Qv::FormatParameter_Ucs2 params[5] = {value, zero, zero, position, one};
        return FormatCompetitionKey(keys.passed, 1, 5, params);
    }
    const Qv::EmbeddedUcs2<32> nameText = GetName(competition);
    const sCompetitionScoreText shownText(competition.shownValue);
    const sCompetitionScoreText remainingText(CompetitionRemaining(competition, score));
    const Qv::PureUcs2 name = nameText.view();
    const Qv::PureUcs2 shown = shownText.view();
    const Qv::PureUcs2 remaining = remainingText.view();
    const Qv::PureUcs2 empty;
    const Qv::FormatParameter_Ucs2 params[5] = {name, shown, remaining, empty, position};
    return FormatCompetitionKey(keys.attempt, 1, 5, params);
}

Qv::Ucs2 CompetitionHandlerImpl::GetProgressText(const Competition& competition, Qv::s64 score)
{
    const sCompetitionKindKeys& keys = CompetitionKeysOf(competition.kind);
    const Qv::EmbeddedUcs2<32> nameText = GetName(competition);
    const sCompetitionScoreText remainingText(CompetitionRemaining(competition, score));
    const Qv::PureUcs2 name = nameText.view();
    const Qv::PureUcs2 remaining = remainingText.view();
    const Qv::fs32 zero(0);
    const Qv::fs32 position(competition.position);
    // Both lines use the same four places, but the first place holds the name in line one and the
    // remaining score in line two.
    const Qv::FormatParameter_Ucs2 first[4] = {name, zero, zero, position};
    const Qv::Ucs2 line1 = FormatCompetitionKey(keys.progress, 0, 4, first);
    const Qv::FormatParameter_Ucs2 second[4] = {remaining, zero, zero, position};
    const Qv::Ucs2 line2 = FormatCompetitionKey(keys.progress, 1, 4, second);
    // These views point into line1 and line2, which must live until the two are joined.
    const Qv::PureUcs2 top(line1.units(), line1.length());
    const Qv::PureUcs2 bottom(line2.units(), line2.length());
    Qv::Ucs2 text;
    text.format("%n\n%n", top, bottom);
    return text;
}

void CompetitionScoreCounterImpl::MakeText(const CompetitionHandler::Competition& competition, Qv::s64 score)
{
    const Qv::Ucs2 text = CompetitionHandlerImpl::GetProgressText(competition, score);
    m_Text.set(Qv::PureUcs2(text.units(), text.length()));
}
