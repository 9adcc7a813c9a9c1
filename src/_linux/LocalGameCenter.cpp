// The desktop's local game centre, in place of the phone's game-centre service:
// its player, friends, achievements and boards, their file and the completions.
#include "_linux/LocalGameCenter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "Process/PlatformLib/WholeFile.h"
#include "base/format.h"
#include "base/log.h"

// Answers the program's questions about the local player's achievements, scores and friends from
// memory. Achievements and friends are answered in the call itself; scores and players are worked
// out in the call too, but their answer goes through Queue and reaches the handler once
// DeliverCompletions, called by a process on each update, finds it due. m_Reported and m_Boards
// are the part that outlives a run: Load replaces both from the store file and Store writes both
// back whole. SetStoreFile belongs before the first report, since it drops what was gathered until
// then.
Qv::Log log_gamecentre(Qv::log, Qv::PureString("gamecentre"), Qv::LogNotice);

namespace {

// Runs the service's completions, once per update of the process manager,
// for as long as the program runs.
class LocalGameCenterDeliverer : public PlatformLib::Process {
public:
    LocalGameCenterDeliverer() : PlatformLib::Process(Qv::PureString("LocalGameCenterDeliverer"), true) {}
    bool OnWork(double) override
    {
        LocalGameCenter::Get().DeliverCompletions();
        return false;
    }
};

const char* const kNotSignedIn = "the local player is not signed in";
const char* const kStoreHeader = "zoruzoz local game centre 1";

// Gives the text as a key for the maps. An empty text becomes the empty key without its characters
// being asked for.
std::string Key(const Qv::PureString& text)
{
    return text.length() > 0 ? std::string(text.chars(), std::size_t(text.length())) : std::string();
}

} // namespace

LocalGameCenter& LocalGameCenter::Get()
{
    static LocalGameCenter service;
    // Runs the settings once, after the service is built. ApplySettings works on the object
    // directly and must not call Get, which would enter this initialisation a second time.
    static const bool settled = (service.ApplySettings(), true);
    (void)settled;
    return service;
}

void LocalGameCenter::ApplySettings()
{
    // Friends come first, because the return below for a missing player would otherwise skip them.
    ApplyFriendsSetting();
    const char* setting = std::getenv("ZORUZOZ_GAME_CENTER_PLAYER");
    if (!setting || !*setting)
        return;
    const std::string text(setting);
    // "G:17 Ann Lee" gives the id "G:17" and the alias "Ann Lee"; without a space the whole text
    // is the id and serves as the alias too.
    const std::size_t space = text.find(' ');
    const std::string id = text.substr(0, space);
    const std::string alias = space == std::string::npos ? id : text.substr(space + 1);
    SetPlayer(Qv::PureString(id.c_str()), Qv::PureString(alias.c_str()), true);
}

// Does not run the authenticate handler: after a change of player, Authenticate has to be called
// for the handler to hear of it.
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
    // Counted only when there is a handler to answer, so an empty handler leaves the count as it
    // was.
    ++m_SignIns;
    // A copy: the handler may install a new one while it runs.
    const AuthenticateHandler handler = m_Handler;
    handler(m_SignedIn ? nullptr : "the local player is not signed in");
}

// Files the identifier under the current player id, whether or not that player is signed in. The
// result tells that the report was taken, not that it reached the file: a failed write is logged
// by Store and the identifier stays in memory.
bool LocalGameCenter::ReportAchievement(const Qv::PureString& identifier)
{
    if (m_FailReports)
        return false;
    std::vector<std::string>& reported = m_Reported[Key(m_PlayerId)];
    const std::string key = Key(identifier);
    // A repeated report succeeds without a second entry and without writing the file again.
    if (std::find(reported.begin(), reported.end(), key) != reported.end())
        return true;
    reported.push_back(key);
    Store();
    return true;
}

bool LocalGameCenter::LoadAchievements(Qv::DynamicArray<Qv::String>& identifiers)
{
    ++m_AchievementLoads;
    // Emptied before the failure check, so a failed load does not leave the caller with an earlier
    // answer.
    identifiers.removeAll();
    if (m_FailLoads)
        return false;
    // Looked up with find, as the index operator would create an empty entry for a player who has
    // reported nothing.
    const auto reported = m_Reported.find(Key(m_PlayerId));
    if (reported != m_Reported.end())
        for (const std::string& identifier : reported->second)
            identifiers.add(Qv::String(Qv::PureString(identifier.c_str())));
    return true;
}

void LocalGameCenter::SetStoreFile(const Qv::PureString& path)
{
    m_StoreFile = Key(path);
    Load();
}

// Reads the file into local maps and moves them into the members at the very end. The members are
// emptied first, so a missing or damaged file leaves nothing from an earlier file behind.
void LocalGameCenter::Load()
{
    m_Reported.clear();
    m_Boards.clear();
    if (m_StoreFile.empty())
        return;
    const Qv::PureString path(m_StoreFile.c_str());
    std::string text;
    const PlatformLib::WholeFileRead result = PlatformLib::ReadWholeFile(path, text);
    // No file yet is the normal state of a first run and is not logged.
    if (result == PlatformLib::WholeFileRead::Missing)
        return;
    const char* damage = nullptr;
    std::map<std::string, std::vector<std::string>> reported;
    std::map<std::string, std::map<std::string, long long>> boards;
    if (result != PlatformLib::WholeFileRead::Read) {
        damage = "not a readable file";
    } else {
        std::size_t at = text.find('\n');
        if (at == std::string::npos || text.compare(0, at, kStoreHeader) != 0)
            damage = "not a file of the local game centre";
        // The increment steps over the line break that "at" stands on. A file with just the header
        // line ends the loop here, with empty maps and no damage.
        while (!damage && ++at < text.size()) {
            const std::size_t end = text.find('\n', at);
            // Store ends each line with a line break, so a last line without one was not written
            // to its end.
            if (end == std::string::npos) {
                damage = "its last line is cut";
                break;
            }
            std::vector<std::string> fields;
            // Splits the line at its tabs. A tab found behind "end" belongs to a later line, so
            // the rest of this line is the last field. A score line with S, b1, p7 and 300 gives
            // four fields.
            for (std::size_t from = at;;) {
                const std::size_t tab = text.find('\t', from);
                if (tab == std::string::npos || tab > end) {
                    fields.push_back(text.substr(from, end - from));
                    break;
                }
                fields.push_back(text.substr(from, tab - from));
                from = tab + 1;
            }
            at = end;
            if (fields.size() == 3 && fields[0] == "A" && !fields[2].empty()) {
                std::vector<std::string>& list = reported[fields[1]];
                if (std::find(list.begin(), list.end(), fields[2]) == list.end())
                    list.push_back(fields[2]);
                continue;
            }
            // The value must not be empty: strtoll would read an empty text as 0 and stop at its
            // end, which the check below takes for a number.
            if (fields.size() == 4 && fields[0] == "S" && !fields[3].empty()) {
                char* stop = nullptr;
                errno = 0;
                const long long value = std::strtoll(fields[3].c_str(), &stop, 10);
                // errno catches a value out of range, and the stop position catches trailing
                // characters as in "300x".
                if (errno == 0 && stop && *stop == '\0') {
                    // emplace gives the row already there or a new one, so for two lines of the
                    // same player, 300 and then 250, the board keeps 300.
                    long long& best = boards[fields[1]].emplace(fields[2], value).first->second;
                    best = std::max(best, value);
                    continue;
                }
            }
            // One such line rejects the whole file, including the good lines before it.
            damage = "a line is neither an achievement nor a score";
        }
    }
    if (damage) {
        log_gamecentre.log_(Qv::LogWarning, "game centre: %n: %n; its achievements and scores are not read", path,
                       Qv::PureString(damage));
        return;
    }
    m_Reported = std::move(reported);
    m_Boards = std::move(boards);
}

// Writes both maps anew, whatever changed. A failure is logged and nothing more; memory keeps the
// data, and the next change tries again with everything.
void LocalGameCenter::Store()
{
    if (m_StoreFile.empty())
        return;
    // Fields with a tab or a line break would not read back: such an id is
    // kept for the run only.
    auto plain = [](const std::string& field) { return field.find_first_of("\t\n") == std::string::npos; };
    std::string text = std::string(kStoreHeader) + "\n";
    // An empty identifier is left out because Load takes such a line for damage and would then
    // reject the whole file.
    for (const auto& [player, identifiers] : m_Reported)
        for (const std::string& identifier : identifiers)
            if (plain(player) && plain(identifier) && !identifier.empty())
                text += "A\t" + player + "\t" + identifier + "\n";
    for (const auto& [board, scores] : m_Boards)
        for (const auto& [player, value] : scores)
            if (plain(board) && plain(player))
                text += "S\t" + board + "\t" + player + "\t" + std::to_string(value) + "\n";
    Qv::String error;
    const Qv::PureString path(m_StoreFile.c_str());
    if (!PlatformLib::WriteWholeFile(path, text.data(), unsigned(text.size()), error))
        log_gamecentre.log_(Qv::LogError, "game centre: %n: not saved (%n)", path, error);
}

// Counts as a friends load like LoadFriends, but m_FailLoads has no effect on it.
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

// Unset and empty differ: unset keeps the present friends, while an empty text clears the list and
// adds nobody.
void LocalGameCenter::ApplyFriendsSetting()
{
    const char* setting = std::getenv("ZORUZOZ_GAME_CENTER_FRIENDS");
    if (!setting)
        return;
    m_Friends.removeAll();
    const std::string text(setting);
    std::size_t at = 0;
    // Each round takes one id and goes on behind it. In "G:1  G:2" the first id spans 0 to 3 and
    // the second 5 to 8, which is the end; trailing blanks end the loop through the break.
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

void LocalGameCenter::Queue(const PlatformLib::ProcessReference& owner, std::function<void()> run)
{
    // The process is made with the first completion, and made again if the earlier one has ended,
    // as nothing would deliver otherwise.
    if (!m_Deliverer || m_Deliverer->IsEnded())
        m_Deliverer = new LocalGameCenterDeliverer();
    m_Completions.push_back(Completion{owner, std::move(run), m_Frame});
}

void LocalGameCenter::DeliverCompletions()
{
    // A completion queued at frame 5 is passed over at frame 6 and runs at frame 7, so an answer
    // does not arrive in the update right after the question.
    ++m_Frame;
    // What was asked for before the last update is answered now; a
    // completion may ask for more, which waits for a later frame.
    std::vector<Completion> due;
    std::vector<Completion> later;
    for (Completion& c : m_Completions)
        (c.frame + 2 <= m_Frame ? due : later).push_back(std::move(c));
    // The waiting ones go back before the first handler runs, so that a handler calling Queue adds
    // to this list and not to the one being walked.
    m_Completions = std::move(later);
    for (Completion& c : due) {
        // The process that asked has ended (cancelled, shut down): nobody
        // waits for the answer any more.
        if (c.owner && c.owner->IsEnded())
            continue;
        // A completion queued without an owner has no process to check and runs as well.
        c.run();
    }
}

// The score is entered now, and only the answer waits: if the owner ends meanwhile, the handler is
// dropped but the score stays on the board.
void LocalGameCenter::ReportScore(const PlatformLib::ProcessReference& owner, const ScoreReport& report,
                                  ReportHandler handler)
{
    const char* error = nullptr;
    if (!m_SignedIn) {
        error = kNotSignedIn;
        if (log_gamecentre.isLogging(Qv::LogNotice))
            log_gamecentre.log_(Qv::LogNotice, "game centre: no player is signed in; the score for %n is not reported",
                           Qv::PureString(report.identifier));
    } else if (m_FailReports) {
        error = "the report failed";
    } else {
        std::map<std::string, long long>& board = m_Boards[Key(report.identifier)];
        // emplace leaves an existing row alone. With 300 on the board, a report of 250 changes
        // nothing and one of 400 raises the row.
        const auto [row, added] = board.emplace(Key(m_PlayerId), report.value);
        const bool raised = !added && row->second < report.value;
        if (raised)
            row->second = report.value;
        // Each accepted report is recorded, even one that does not beat the best; the file is
        // written only when the board changed.
        m_ScoreReports.push_back(report);
        if (added || raised)
            Store();
    }
    // The error is captured as a bare pointer, so it has to be null or a string literal, which
    // lives as long as the program.
    Queue(owner, [handler = std::move(handler), error] { handler(error); });
}

// Collects the answer now, so scores added before the handler runs are not in it. An unknown board
// gives an empty list and no error.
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
                bool wanted = !friendsOnly || player == Key(m_PlayerId);
                for (const Qv::String& id : m_Friends)
                    wanted = wanted || player == Key(id);
                if (wanted)
                    rows.emplace_back(value, player);
            }
        }
        // The rows arrive in player id order, and the stable sort keeps that order among equal
        // values, so ties get the same places on each load.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Places count from 1, rows from 0. With three rows, first 2 and length 3 give places 2
        // and 3.
        for (int place = std::max(first, 1); place < first + length && place <= int(rows.size()); ++place) {
            const auto& row = rows[std::size_t(place - 1)];
            scores.push_back(LoadedScore{Qv::String(Qv::PureString(row.second.c_str())), place, row.first});
        }
    }
    Queue(owner, [handler = std::move(handler), error, scores = std::move(scores)] { handler(error, scores); });
}

void LocalGameCenter::LoadPlayers(const PlatformLib::ProcessReference& owner, const std::vector<Qv::String>& playerIds,
                                  PlayersHandler handler)
{
    std::vector<LoadedPlayer> players;
    const char* error = nullptr;
    if (m_FailLoads) {
        error = "the load failed";
    } else {
        for (const Qv::String& id : playerIds) {
            // The local player is known by the current alias while signed in; otherwise that id
            // needs an entry from AddPlayer like the others.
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

void LocalGameCenter::AddScore(const Qv::PureString& identifier, const Qv::PureString& playerId, long long value)
{
    // Sets the value outright, so a lower one replaces a higher one, unlike in ReportScore. The
    // file is not written here.
    m_Boards[Key(identifier)][Key(playerId)] = value;
}

void LocalGameCenter::AddPlayer(const Qv::PureString& playerId, const Qv::PureString& alias)
{
    // Known players live in memory only; Store does not write them.
    m_Players[Key(playerId)] = Qv::String(alias);
}

// Drops waiting completions without running their handlers and leaves the store file on disk as it
// is. The environment's settings are not read again here.
void LocalGameCenter::Reset()
{
    // The delivering process runs on; only one is ever needed.
    PlatformLib::ProcessReference deliverer = std::move(m_Deliverer);
    // The frame count is carried over together with the process that advances it.
    const int frame = m_Frame;
    *this = LocalGameCenter();
    m_Deliverer = std::move(deliverer);
    m_Frame = frame;
}
