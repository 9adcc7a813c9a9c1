#pragma once
// In place of the phone's game-centre service, which this platform lacks:
// the program talks to a small local one of its own. Its local player (an id with the service's
// two-character prefix, an alias, signed in or not) comes from the settings
// and is not signed in unless they say so; the achievements and scores it is
// told of are kept per player, for the run and, once the program names its
// file (SetStoreFile), across runs; the player's friends (their player ids) come from
// the settings or a test, none unless they say so. Reports and loads
// succeed unless a test asks them to fail. Score reports and leaderboard
// loads answer through completions run on the main thread in a later frame
// (by a process of the process manager); a completion holds the process it
// answers and is dropped when that process has ended meanwhile. The
// system's version text is "10.0" unless a test sets another. Main thread
// only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "Process/PlatformLib/Process.h"

namespace Qv {
class Log;
}

// The local game centre's log channel "gamecentre".
extern Qv::Log log_gamecentre;

class LocalGameCenter {
public:
    // Called with null when the player is signed in, else with an error text.
    using AuthenticateHandler = std::function<void(const char* error)>;

    static LocalGameCenter& Get();

    // The settings' player. A sign-in (authenticate handler) sees the
    // player as set at that moment.
    void SetPlayer(const Qv::PureString& playerId, const Qv::PureString& alias, bool signedIn);
    // Reads the setting ZORUZOZ_GAME_CENTER_PLAYER, "<id> <alias>" (the
    // alias is the rest of the text, the id when there is none): that
    // player, signed in. Unset or empty leaves the player as it is.
    void ApplySettings();

    bool IsAuthenticated() const { return m_SignedIn; }
    const Qv::String& GetPlayerID() const { return m_PlayerId; }
    const Qv::String& GetAlias() const { return m_Alias; }

    // Installs the handler and runs it at once with the player's state, as
    // the service answers a new handler; Authenticate runs it again.
    void SetAuthenticateHandler(AuthenticateHandler handler);
    void Authenticate();

    // The file that keeps the reported achievements and the boards' scores
    // across runs (mode 0600, written whole after each change); what it
    // holds is read now. Empty keeps them for the run only. A damaged file
    // is logged once and left until the next change replaces it.
    //
    // File: the line "zoruzoz local game centre 1", then one line per
    // achievement, "A\t<player id>\t<identifier>", and per best score,
    // "S\t<board>\t<player id>\t<value>".
    void SetStoreFile(const Qv::PureString& path);

    // Keeps the identifier as reported (100 %) for the player; false
    // (nothing kept) when reports fail.
    bool ReportAchievement(const Qv::PureString& identifier);
    // The identifiers reported for the player so far; false (none) when
    // loads fail.
    bool LoadAchievements(Qv::DynamicArray<Qv::String>& identifiers);
    // The number of the player's friends.
    int LoadFriendsCount();
    // The friends' player ids; false (none) when loads fail.
    bool LoadFriends(Qv::DynamicArray<Qv::String>& playerIds);
    // The player's friends from now on.
    void SetFriends(const Qv::DynamicArray<Qv::String>& playerIds);
    // Reads the setting ZORUZOZ_GAME_CENTER_FRIENDS, player ids separated
    // by blanks. Unset leaves the friends as they are.
    void ApplyFriendsSetting();

    // Counts of sign-ins and loads, so that callers can see what was asked.
    int GetSignIns() const { return m_SignIns; }
    int GetAchievementLoads() const { return m_AchievementLoads; }
    int GetFriendLoads() const { return m_FriendLoads; }

    // The system's version text ("10.0" unless set).
    const Qv::String& GetSystemVersion() const { return m_SystemVersion; }
    void SetSystemVersion(const Qv::PureString& version) { m_SystemVersion = version; }

    // A score report, as the service was asked for it.
    struct ScoreReport {
        Qv::String identifier;
        long long value = 0;
        long long context = 0;
        // Reported with the class's report of a list, not the score's own.
        bool classMethod = false;
    };
    // One score of a leaderboard load (rank 1 is the top of what was
    // loaded), and one player of a players' load.
    struct LoadedScore {
        Qv::String playerId;
        int rank = 0;
        long long value = 0;
    };
    struct LoadedPlayer {
        Qv::String playerId;
        Qv::String alias;
    };
    // Each handler gets null or the error's text.
    using ReportHandler = std::function<void(const char* error)>;
    using ScoresHandler = std::function<void(const char* error, const std::vector<LoadedScore>& scores)>;
    using PlayersHandler = std::function<void(const char* error, const std::vector<LoadedPlayer>& players)>;

    // Reports the score for the signed-in player (the best one stays on
    // the board); the handler runs in a later frame for the owner. Not
    // signed in, or while reports fail, nothing is kept and the handler
    // gets an error.
    void ReportScore(const PlatformLib::ProcessReference& owner, const ScoreReport& report, ReportHandler handler);
    // Loads the places first..first+length-1 of the board (everybody's, or
    // the signed-in player's and the friends' only), best first.
    void LoadScores(const PlatformLib::ProcessReference& owner, const Qv::PureString& identifier, bool friendsOnly,
                    int first, int length, ScoresHandler handler);
    // Loads the players of the ids the service knows (the local player and
    // those added), in the order asked; unknown ids are left out.
    void LoadPlayers(const PlatformLib::ProcessReference& owner, const std::vector<Qv::String>& playerIds,
                     PlayersHandler handler);
    // Tests: a score on a board, and a player the service knows.
    void AddScore(const Qv::PureString& identifier, const Qv::PureString& playerId, long long value);
    void AddPlayer(const Qv::PureString& playerId, const Qv::PureString& alias);
    // The score reports the service took so far, and the completions
    // still to run.
    const std::vector<ScoreReport>& GetScoreReports() const { return m_ScoreReports; }
    int GetPendingCompletions() const { return int(m_Completions.size()); }
    // Runs the completions that are due (the delivering process does).
    void DeliverCompletions();

    // Tests: the next reports and loads fail (or no longer do).
    bool m_FailReports = false;
    bool m_FailLoads = false;

    // Tests: the service as at the start of a run (no store file).
    void Reset();

private:
    Qv::String m_PlayerId;
    Qv::String m_Alias;
    bool m_SignedIn = false;
    AuthenticateHandler m_Handler;
    // Reported achievements by player id.
    std::map<std::string, std::vector<std::string>> m_Reported;
    Qv::DynamicArray<Qv::String> m_Friends;
    int m_SignIns = 0;
    int m_AchievementLoads = 0;
    int m_FriendLoads = 0;

    struct Completion {
        PlatformLib::ProcessReference owner;
        std::function<void()> run;
        int frame = 0;
    };
    void Queue(const PlatformLib::ProcessReference& owner, std::function<void()> run);
    void Load();
    void Store();
    std::string m_StoreFile;

    Qv::String m_SystemVersion{"10.0"};
    std::vector<ScoreReport> m_ScoreReports;
    std::map<std::string, std::map<std::string, long long>> m_Boards;
    std::map<std::string, Qv::String> m_Players;
    std::vector<Completion> m_Completions;
    PlatformLib::ProcessReference m_Deliverer;
    int m_Frame = 0;
};
