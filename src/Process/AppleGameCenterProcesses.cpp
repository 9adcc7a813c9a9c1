/*
 * Runs score reports, leaderboard queries, achievement requests and a sign-in notice as processes
 * that are polled through OnWork until it returns true. A query sends its request in step 0, waits
 * in step 1 and is finished in step 2. Its completions do the work in between: OnScores asks for
 * the players of the scores, OnPlayers joins the two into rows, and OnStop hands the rows to the
 * leaderboard event. The step or state is the only thing OnWork looks at to know that an answer
 * came, so every path through the completions has to advance it.
 */
#include "Process/AppleGameCenterProcesses.h"

#include <limits>
#include <string>

#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/log.h"
#include "base/syserror.h"
#include "game_center.h"
#include "net.h"
#include "shell_log.h"

namespace {

// The rows of a load: n rows of the scores, each with its player's alias.
PlatformLib::RCOReference<PlatformLib::ScoreboardCache> StoreRows(
    const std::vector<LocalGameCenter::LoadedScore>& scores, const std::vector<LocalGameCenter::LoadedPlayer>& players,
    int n, bool friends, Qv::DynamicArray<PlatformLib::OnlineID>* ids)
{
    // Score i and player i are joined by position, so both lists need at least n items in the same
    // order.
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> rows(new PlatformLib::ScoreboardCache(n, n));
    for (int i = 0; i < n && i < rows->GetEntryCount(); ++i) {
        const LocalGameCenter::LoadedScore& score = scores[std::size_t(i)];
        // Friends are identified by text and hash, others by the number in their ID. The same
        // player therefore gets differently built IDs in the two kinds of query.
        const PlatformLib::OnlineID user = friends ? AppleGameCenter::FriendID(score.playerId)
                                                   : PlatformLib::OnlineID(AppleGameCenter::RangePlayerNumber(score.playerId));
        // The name wants its terminating NUL.
        const Qv::String& alias = players[std::size_t(i)].alias;
        const std::string name = alias.length() > 0 ? std::string(alias.chars(), std::size_t(alias.length())) : "";
        rows->SetEntry(unsigned(i), user, score.rank, name.c_str(), score.value);
        // One ID is added per stored row, in row order, so the list and the rows can be read side
        // by side. Earlier contents are kept; the caller empties the list.
        if (ids)
            ids->add(user);
    }
    return rows;
}

// Order and duplicates are kept, because StoreRows relies on positions to match the players loaded
// for these IDs with the scores.
std::vector<Qv::String> PlayerIDs(const std::vector<LocalGameCenter::LoadedScore>& scores)
{
    std::vector<Qv::String> ids;
    for (const LocalGameCenter::LoadedScore& score : scores)
        ids.push_back(score.playerId);
    return ids;
}

// A null error means success. An error is only logged; the callers go on with whatever rows
// arrived.
void LogLoadError(const char* error)
{
    if (error && log_shell.isLogging(Qv::LogWarning))
        log_shell.log_(Qv::LogWarning, "Error in receiving scores: %n", Qv::PureString(error));
}

} // namespace

namespace AppleGameCenter {

// Compares number by number, not as text, so "10.0" is above "7.0". A part that one side lacks
// counts as 0, which makes "7" equal to "7.0".
int CompareVersions(const Qv::PureString& a, const Qv::PureString& b)
{
    int i = 0;
    int j = 0;
    while (i < a.length() || j < b.length()) {
        long long x = 0;
        long long y = 0;
        // Digits stop being added once the number reaches 100000000, so it stays below a thousand
        // million and cannot overflow, while the index still moves past the rest.
        for (; i < a.length() && a[i] >= '0' && a[i] <= '9'; ++i)
            x = x < 100000000 ? x * 10 + (a[i] - '0') : x;
        for (; j < b.length() && b[j] >= '0' && b[j] <= '9'; ++j)
            y = y < 100000000 ? y * 10 + (b[j] - '0') : y;
        if (x != y)
            return x < y ? -1 : 1;
        // Past the separator (or whatever else stands between the numbers).
        if (i < a.length())
            ++i;
        if (j < b.length())
            ++j;
    }
    return 0;
}

// Skips the first two characters and reads the rest as a signed decimal: "ab-15" gives -15. Text
// that is too short, has a stray character or does not fit gives -1, which a caller cannot tell
// from a real -1.
long long RangePlayerNumber(const Qv::PureString& playerId)
{
    if (playerId.length() <= 2)
        return -1;
    int at = 2;
    bool negative = false;
    if (playerId[at] == '-' || playerId[at] == '+') {
        negative = playerId[at] == '-';
        ++at;
    }
    if (at >= playerId.length())
        return -1;
    // Accumulated as a negative number, which reaches the smallest value.
    long long value = 0;
    const long long lowest = std::numeric_limits<long long>::min();
    for (; at < playerId.length(); ++at) {
        const char c = playerId[at];
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. At -922337203685477580 a
        // further 8 just reaches the lowest value, and a 9 is refused.
        if (value < (lowest + digit) / 10)
            return -1;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The lowest value has no positive counterpart, so without the minus sign it is out of range.
    return value == lowest ? -1 : -value;
}

// Keeps the text after the first two characters and uses its hash as the number, so an ID that is
// not decimal still works, unlike in RangePlayerNumber. An ID of two characters or fewer gives
// empty text.
PlatformLib::OnlineID FriendID(const Qv::PureString& playerId)
{
    const Qv::PureString text = playerId.length() > 2 ? Qv::PureString(playerId.chars() + 2, playerId.length() - 2)
                                                      : Qv::PureString("");
    return PlatformLib::OnlineID(text, static_cast<long long>(text.hashcode_fast()));
}

} // namespace AppleGameCenter

// ---- the score report ----

cAppleSubmitScoreProcess::cAppleSubmitScoreProcess(const sScoreListEntry& entry)
    : PlatformLib::Process(Qv::PureString("cAppleSubmitScoreProcess"), true), m_Entry(entry)
{
}

bool cAppleSubmitScoreProcess::OnWork(double)
{
    if (m_State == StateDone)
        return true;
    if (m_State == StateWaiting)
        return false;
    // The two main boards take no empty score: served without a report.
    if ((m_Entry.table == 1 || m_Entry.table == -1) && m_Entry.score <= 0)
        return true;
    LocalGameCenter::ScoreReport report;
    report.identifier = GameCenter::convertLB(m_Entry.table);
    report.value = m_Entry.score;
    report.context = 0;
    // True from system version 7.0 on: "6.1.3" gives false, "10.2" gives true.
    report.classMethod = AppleGameCenter::CompareVersions(LocalGameCenter::Get().GetSystemVersion(), "7.0") >= 0;
    // Set before the call: if the completion ran inside ReportScore, setting it afterwards would
    // overwrite StateDone and the process would wait for ever.
    m_State = StateWaiting;
    const PlatformLib::PPtr<cAppleSubmitScoreProcess> self(this);
    LocalGameCenter::Get().ReportScore(PlatformLib::ProcessReference(this), report, [self](const char* error) {
        // Reached on failure too, so a failed report ends the process with an error instead of
        // leaving it waiting.
        self->m_State = StateDone;
        if (error) {
            if (log_shell.isLogging(Qv::LogWarning))
                log_shell.log_(Qv::LogWarning, "Error in reporting score: %n", Qv::PureString(error));
            self->SetError(ErrorReport);
        }
    });
    return false;
}

// ---- the range of places ----

cAppleGetHighScoresProcess::cAppleGetHighScoresProcess(int board, int firstRank, int count)
    : cGetHighScoresProcess(board, firstRank, count, true)
{
}

bool cAppleGetHighScoresProcess::OnWork(double)
{
    switch (m_PlatformStep) {
    case 0: {
        // Advanced before the request goes out, so that an immediate answer is not overwritten and
        // the request is sent only once.
        m_PlatformStep = 1;
        // Everybody's all-time board from the top; the first rank is not
        // used.
        const PlatformLib::PPtr<cAppleGetHighScoresProcess> self(this);
        LocalGameCenter::Get().LoadScores(PlatformLib::ProcessReference(this), GameCenter::convertLB(m_LeaderboardID),
                                          false, 1, m_Count,
                                          [self](const char* error, const std::vector<LocalGameCenter::LoadedScore>& s) {
                                              self->OnScores(error, s);
                                          });
        return false;
    }
    case 1:
        return false;
    case 2:
        return true;
    default:
        Qv::fatalStop("the game centre's leaderboard query is in a step it never takes");
    }
}

void cAppleGetHighScoresProcess::OnScores(const char* error, const std::vector<LocalGameCenter::LoadedScore>& scores)
{
    LogLoadError(error);
    if (scores.empty()) {
        // An empty table instead of none: OnStop still triggers the event, and listeners learn
        // that there are no rows, also after a failed load.
        m_Result = new PlatformLib::ScoreboardCache();
        m_PlatformStep = 2;
        return;
    }
    const PlatformLib::PPtr<cAppleGetHighScoresProcess> self(this);
    // The completion takes its own copy of the scores, because the list passed in here belongs to
    // the caller and may be gone when the players arrive.
    LocalGameCenter::Get().LoadPlayers(PlatformLib::ProcessReference(this), PlayerIDs(scores),
                                       [self, scores](const char* e, const std::vector<LocalGameCenter::LoadedPlayer>& p) {
                                           self->OnPlayers(scores, e, p);
                                       });
}

void cAppleGetHighScoresProcess::OnPlayers(const std::vector<LocalGameCenter::LoadedScore>& scores, const char* error,
                                           const std::vector<LocalGameCenter::LoadedPlayer>& players)
{
    LogLoadError(error);
    int n = int(scores.size());
    // Rows are made only where both halves exist: 10 scores with 8 players give 8 rows, and the
    // last two scores are dropped.
    if (int(players.size()) < n) {
        if (log_shell.isLogging(Qv::LogWarning))
            log_shell.log_(Qv::LogWarning, "scores != players");
        n = int(players.size());
    }
    m_Result = StoreRows(scores, players, n, false, nullptr);
    // Set after the result, since it lets OnWork finish and OnStop needs the rows.
    m_PlatformStep = 2;
}

bool cAppleGetHighScoresProcess::OnStop(double)
{
    // After an error or without a result, no event is sent.
    if (HasError() || !m_Result)
        return true;
    sLBDataInfo info;
    info.m_LeaderboardID = m_LeaderboardID;
    info.m_Kind = 0;
    net.eLeaderboardDataEvent.Trigger(this, info, m_Result);
    return true;
}

// ---- the friends' scores ----

cAppleGetScoreOfFriendsProcess::cAppleGetScoreOfFriendsProcess(int board) : GetScoreOfFriendsProcess(board) {}

bool cAppleGetScoreOfFriendsProcess::OnWork(double)
{
    switch (m_PlatformStep) {
    case 0: {
        m_PlatformStep = 1;
        const PlatformLib::PPtr<cAppleGetScoreOfFriendsProcess> self(this);
        LocalGameCenter::Get().LoadScores(PlatformLib::ProcessReference(this), GameCenter::convertLB(m_LeaderboardID),
                                          true, 1, Places,
                                          [self](const char* error, const std::vector<LocalGameCenter::LoadedScore>& s) {
                                              self->OnScores(error, s);
                                          });
        return false;
    }
    case 1:
        return false;
    case 2:
        return true;
    default:
        Qv::fatalStop("the game centre's friends query is in a step it never takes");
    }
}

bool cAppleGetScoreOfFriendsProcess::OnCancel(double)
{
    // A load that was sent is waited for; at the program's end nothing
    // will answer any more (the completion still holds this process).
    return m_PlatformStep != 1 || IsShutDown();
}

void cAppleGetScoreOfFriendsProcess::OnScores(const char* error, const std::vector<LocalGameCenter::LoadedScore>& scores)
{
    LogLoadError(error);
    if (scores.empty()) {
        // Emptied so that the list agrees with the empty table; OnStop takes its row count from
        // it.
        m_FriendIDs.removeAll();
        m_Result = new PlatformLib::ScoreboardCache();
        m_PlatformStep = 2;
        return;
    }
    const PlatformLib::PPtr<cAppleGetScoreOfFriendsProcess> self(this);
    LocalGameCenter::Get().LoadPlayers(PlatformLib::ProcessReference(this), PlayerIDs(scores),
                                       [self, scores](const char* e, const std::vector<LocalGameCenter::LoadedPlayer>& p) {
                                           self->OnPlayers(scores, e, p);
                                       });
}

void cAppleGetScoreOfFriendsProcess::OnPlayers(const std::vector<LocalGameCenter::LoadedScore>& scores,
                                               const char* error,
                                               const std::vector<LocalGameCenter::LoadedPlayer>& players)
{
    LogLoadError(error);
    const int n = int(players.size() < scores.size() ? players.size() : scores.size());
    // StoreRows appends, so IDs left over from before would shift the list against the rows.
    m_FriendIDs.removeAll();
    m_Result = StoreRows(scores, players, n, true, &m_FriendIDs);
    m_PlatformStep = 2;
}

bool cAppleGetScoreOfFriendsProcess::OnStop(double)
{
    if (HasError() || !m_Result)
        return true;
    sLBDataInfo info;
    info.m_LeaderboardID = m_LeaderboardID;
    info.m_Kind = 2;
    // The count is narrowed to eight bits, so it is exact up to 255 rows.
    info.m_RowCount = Qv::u8(m_FriendIDs.getCount());
    info.m_Size = m_Result->GetSize();
    // Points into this process, so a listener must copy the IDs if it needs them after the process
    // is gone.
    info.m_IDs = &m_FriendIDs;
    net.eLeaderboardDataEvent.Trigger(this, info, m_Result);
    return true;
}

// ---- achievements ----

cAppleUnlockAchievement::cAppleUnlockAchievement(int achievementId)
    : cZoruzozUnlockAchievement(achievementId), m_AppleAchievementID(achievementId)
{
}

// Takes two calls: the first sends the unlock and the second reports the end. Without a signed-in
// player nothing is sent, yet the process still ends normally.
bool cAppleUnlockAchievement::OnWork(double)
{
    switch (m_State) {
    case StateStart:
        m_State = StateDone;
        // The report's own outcome is not waited for.
        if (LocalGameCenter::Get().IsAuthenticated())
            GameCenter::unlockAchievement(m_AppleAchievementID);
        return false;
    case StateDone:
        return true;
    default:
        Qv::fatalStop("the game centre's achievement unlock is in a state it never takes");
    }
}

cAppleCheckAchiProcess::cAppleCheckAchiProcess(int achievementId) : cZoruzozCheckAchiProcess(achievementId) {}

bool cAppleCheckAchiProcess::OnWork(double)
{
    // Answered within this one call, so there is no waiting state here.
    m_Unlocked = GameCenter::isAchievementUnlocked(m_AchievementID);
    return true;
}

// ---- the notice ----

ciOSGameCenterNotConnectedProcess::ciOSGameCenterNotConnectedProcess()
    : PlatformLib::Process(Qv::PureString("ciOSGameCenterNotConnectedProcess"), true)
{
}

ciOSGameCenterNotConnectedProcess::~ciOSGameCenterNotConnectedProcess() = default;

bool ciOSGameCenterNotConnectedProcess::OnStart(double)
{
    m_Box = new cGUIWaitMsgBoxProcess(Qv::PureString("SIGNIN_GAMECENTER"), 0.0f, 0, 10, 0);
    // The callback is left empty; OnWork notices the closing by polling the box.
    m_Box->SetCancelable(Qv::PureString("GAMECENTER_NOT_CONNECTED_ACCEPT"), cGUIWaitMsgBoxProcess::Function());
    return true;
}

bool ciOSGameCenterNotConnectedProcess::OnWork(double)
{
    // A missing box counts as closed, so the process cannot hang on it.
    return !m_Box || m_Box->IsCanceled() || m_Box->IsEnded();
}

bool ciOSGameCenterNotConnectedProcess::OnStop(double)
{
    m_Box = PlatformLib::PPtr<cGUIWaitMsgBoxProcess>();
    return true;
}
