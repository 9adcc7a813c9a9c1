/*
 * Plays the game centre in memory: one local player, the friends, the reported achievements and
 * the score boards all live in a single object. Sign-in, achievement and friend calls answer
 * before they return. Score and player requests work out their result at once too, but put the
 * answer in a queue that a background process empties on later updates. Environment settings fill
 * in the player and friends when the object is first used.
 */
#include "game_center_local.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/format.h"
#include "base/log.h"
#include "shell_log.h"

namespace {

// Runs the service's completions, once per update of the process manager,
// for as long as the program runs.
class LocalGameCenterDeliverer : public PlatformLib::Process {
public:
    LocalGameCenterDeliverer() : PlatformLib::Process(Qv::PureString("LocalGameCenterDeliverer"), true) {}
    // Returns false even when the queue is empty, so the process keeps working and Queue need not
    // start another for each request.
    bool OnWork(double) override
    {
        LocalGameCenter::Get().DeliverCompletions();
        return false;
    }
};

// Queued answers carry the error as a bare pointer, so the texts must be literals that outlive the
// call.
const char* const kNotSignedIn = "the local player is not signed in";

// Copies the text into an owned string for use as a lookup key. Without a positive length the
// characters are not touched.
std::string Key(const Qv::PureString& text)
{
    return text.length() > 0 ? std::string(text.chars(), std::size_t(text.length())) : std::string();
}

} // namespace

LocalGameCenter& LocalGameCenter::Get()
{
    static LocalGameCenter service;
    // Runs ApplySettings once, on the first call. It works on the object directly because calling
    // Get again while this static is being initialised would be undefined behaviour, so
    // ApplySettings must not use Get either.
    static const bool settled = (service.ApplySettings(), true);
    (void)settled;
    return service;
}

void LocalGameCenter::ApplySettings()
{
    // Comes before the early return below, so friends can be set without a player.
    ApplyFriendsSetting();
    const char* setting = std::getenv("ZORUZOZ_GAME_CENTER_PLAYER");
    if (!setting || !*setting)
        return;
    const std::string text(setting);
    // Only the first space splits: "G:7 Max Power" gives the id "G:7" and the alias "Max Power".
    // Without a space, find returns npos and the first substr takes the whole text.
    const std::size_t space = text.find(' ');
    const std::string id = text.substr(0, space);
    const std::string alias = space == std::string::npos ? id : text.substr(space + 1);
    SetPlayer(Qv::PureString(id.c_str()), Qv::PureString(alias.c_str()), true);
}

void LocalGameCenter::SetPlayer(const Qv::PureString& playerId, const Qv::PureString& alias, bool signedIn)
{
    m_PlayerId = playerId;
    m_Alias = alias;
    m_SignedIn = signedIn;
}

void LocalGameCenter::SetAuthenticateHandler(AuthenticateHandler handler)
{
    m_Handler = std::move(handler);
    Authenticate();
}

void LocalGameCenter::Authenticate()
{
    if (!m_Handler)
        return;
    // Counts every attempt that reaches a handler, signed in or not.
    ++m_SignIns;
    // A copy: the handler may install a new one while it runs.
    const AuthenticateHandler handler = m_Handler;
    handler(m_SignedIn ? nullptr : "the local player is not signed in");
}

bool LocalGameCenter::ReportAchievement(const Qv::PureString& identifier)
{
    if (m_FailReports)
        return false;
    // A repeated identifier succeeds without being stored again, which keeps m_Reported free of
    // duplicates.
    for (const Qv::String& known : m_Reported)
        if (known == identifier)
            return true;
    m_Reported.add(Qv::String(identifier));
    return true;
}

bool LocalGameCenter::LoadAchievements(Qv::DynamicArray<Qv::String>& identifiers)
{
    ++m_AchievementLoads;
    // Emptied before the failure check, so the caller never keeps old entries after a failed load.
    identifiers.removeAll();
    if (m_FailLoads)
        return false;
    identifiers = m_Reported;
    return true;
}

// Ignores m_FailLoads, unlike LoadFriends, but raises the same counter.
int LocalGameCenter::LoadFriendsCount()
{
    ++m_FriendLoads;
    return m_Friends.getCount();
}

bool LocalGameCenter::LoadFriends(Qv::DynamicArray<Qv::String>& playerIds)
{
    ++m_FriendLoads;
    playerIds.removeAll();
    if (m_FailLoads)
        return false;
    playerIds = m_Friends;
    return true;
}

void LocalGameCenter::SetFriends(const Qv::DynamicArray<Qv::String>& playerIds)
{
    m_Friends = playerIds;
}

void LocalGameCenter::ApplyFriendsSetting()
{
    const char* setting = std::getenv("ZORUZOZ_GAME_CENTER_FRIENDS");
    if (!setting)
        return;
    // A setting that is present but empty clears the friends, whereas an empty player setting
    // changes nothing.
    m_Friends.removeAll();
    const std::string text(setting);
    std::size_t at = 0;
    // Each round skips blanks and takes one id. For "a  b" the first takes 0 to 1 and the second 3
    // to 4, which ends the loop; trailing blanks end it through the break.
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        std::size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = text.size();
        m_Friends.add(Qv::String(Qv::PureString(text.substr(start, end - start).c_str())));
        at = end;
    }
}

// The entry is stamped with the current frame, from which DeliverCompletions reckons when it is
// due. An empty owner means the answer is delivered regardless.
void LocalGameCenter::Queue(const PlatformLib::ProcessReference& owner, std::function<void()> run)
{
    if (!m_Deliverer || m_Deliverer->IsEnded())
        m_Deliverer = new LocalGameCenterDeliverer();
    m_Completions.push_back(Completion{owner, std::move(run), m_Frame});
}

void LocalGameCenter::DeliverCompletions()
{
    ++m_Frame;
    // What was asked for before the last update is answered now; a
    // completion may ask for more, which waits for a later frame.
    std::vector<Completion> due;
    std::vector<Completion> later;
    for (Completion& c : m_Completions)
        (c.frame + 2 <= m_Frame ? due : later).push_back(std::move(c));
    // Has to be done before any completion runs, because a completion may call Queue, which
    // appends to m_Completions.
    m_Completions = std::move(later);
    for (Completion& c : due) {
        // The process that asked has ended (cancelled, shut down): nobody
        // waits for the answer any more.
        if (c.owner && c.owner->IsEnded())
            continue;
        c.run();
    }
}

// The score is stored during the call and only the answer waits, so it counts even if the owner
// ends first.
void LocalGameCenter::ReportScore(const PlatformLib::ProcessReference& owner, const ScoreReport& report,
                                  ReportHandler handler)
{
    const char* error = nullptr;
    if (!m_SignedIn) {
        error = kNotSignedIn;
        if (log_shell.isLogging(Qv::LogNotice))
            log_shell.log_(Qv::LogNotice, "game centre: no player is signed in; the score for %n is not reported",
                           Qv::PureString(report.identifier));
    } else if (m_FailReports) {
        error = "the report failed";
    } else {
        // emplace inserts only when the player has no score on this board and otherwise yields the
        // existing one. With 500 stored, a report of 300 leaves 500 and one of 700 raises it to
        // 700.
        long long& best = m_Boards[Key(report.identifier)]
                              .emplace(Key(m_PlayerId), report.value)
                              .first->second;
        best = std::max(best, report.value);
        m_ScoreReports.push_back(report);
    }
    Queue(owner, [handler = std::move(handler), error] { handler(error); });
}

// The rows are a snapshot from the time of asking; scores that arrive before delivery are not in
// it. A board nobody has scored on gives an empty list without an error.
void LocalGameCenter::LoadScores(const PlatformLib::ProcessReference& owner, const Qv::PureString& identifier,
                                 bool friendsOnly, int first, int length, ScoresHandler handler)
{
    std::vector<LoadedScore> scores;
    const char* error = nullptr;
    if (!m_SignedIn) {
        error = kNotSignedIn;
    } else if (m_FailLoads) {
        error = "the load failed";
    } else {
        std::vector<std::pair<long long, std::string>> rows;
        const auto board = m_Boards.find(Key(identifier));
        if (board != m_Boards.end()) {
            for (const auto& [player, value] : board->second) {
                // The local player counts among the friends, so a friends-only list can include
                // their own row.
                bool wanted = !friendsOnly || player == Key(m_PlayerId);
                for (const Qv::String& id : m_Friends)
                    wanted = wanted || player == Key(id);
                if (wanted)
                    rows.emplace_back(value, player);
            }
        }
        // Highest score first. Equal scores keep the board's order and still get different places.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Places count from 1. With first 3 and length 2, places 3 and 4 are returned, or fewer
        // when the board is shorter.
        for (int place = std::max(first, 1); place < first + length && place <= int(rows.size()); ++place) {
            const auto& row = rows[std::size_t(place - 1)];
            scores.push_back(LoadedScore{Qv::String(Qv::PureString(row.second.c_str())), place, row.first});
        }
    }
    Queue(owner, [handler = std::move(handler), error, scores = std::move(scores)] { handler(error, scores); });
}

// Needs no signed-in player, unlike the score calls. Unknown ids are left out, so the answer can
// be shorter than the request and must be matched by id, not by position.
void LocalGameCenter::LoadPlayers(const PlatformLib::ProcessReference& owner, const std::vector<Qv::String>& playerIds,
                                  PlayersHandler handler)
{
    std::vector<LoadedPlayer> players;
    const char* error = nullptr;
    if (m_FailLoads) {
        error = "the load failed";
    } else {
        for (const Qv::String& id : playerIds) {
            if (m_SignedIn && id == m_PlayerId) {
                players.push_back(LoadedPlayer{id, m_Alias});
                continue;
            }
            const auto known = m_Players.find(Key(id));
            if (known != m_Players.end())
                players.push_back(LoadedPlayer{id, known->second});
        }
    }
    Queue(owner, [handler = std::move(handler), error, players = std::move(players)] { handler(error, players); });
}

// Overwrites whatever is there, even with a lower value, and is not recorded as a report.
void LocalGameCenter::AddScore(const Qv::PureString& identifier, const Qv::PureString& playerId, long long value)
{
    m_Boards[Key(identifier)][Key(playerId)] = value;
}

void LocalGameCenter::AddPlayer(const Qv::PureString& playerId, const Qv::PureString& alias)
{
    m_Players[Key(playerId)] = Qv::String(alias);
}

// Drops the handler and any undelivered completions without running them. The settings are not
// read again, so nobody is signed in until SetPlayer or ApplySettings is called.
void LocalGameCenter::Reset()
{
    // The delivering process runs on; only one is ever needed.
    PlatformLib::ProcessReference deliverer = std::move(m_Deliverer);
    const int frame = m_Frame;
    *this = LocalGameCenter();
    m_Deliverer = std::move(deliverer);
    m_Frame = frame;
}
