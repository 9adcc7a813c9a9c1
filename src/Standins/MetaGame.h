#pragma once
// The meta-game objects that the table scene owns or asks: the competition
// handler and its score counter (stand-ins until competitions exist: none;
// the handler's stored record is one big-endian word, the selected
// competition, -1 for none), and the two bases of every meta game and its
// per-player handle, which the meta-game library derives from.
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace Qv {
class InputStream;
class OutputStream;
} // namespace Qv

class CompetitionHandler {
public:
    static constexpr Qv::s32 kStateSize = 4;

    void PostInitialize() {}
    void Reset(bool) { m_Selected = -1; }
    bool HasCompetition() const { return false; }
    void Save(Qv::OutputStream& stream) const;
    // Reads a whole record (the table has checked that it is there).
    void Load(Qv::InputStream& stream);

    Qv::s32 m_Selected = -1;
};

class CompetitionScoreCounter {
public:
    void Update(Qv::s64) {}
    void Reset() {}
};

// A meta game's per-player handle: the table reports its running score, the
// game start and the game end through it, and asks which player is "me" and
// the players' colours. The table that received it deletes it.
class cZoruzozMetaGameInterface {
public:
    virtual ~cZoruzozMetaGameInterface();
    virtual bool IsValid() const = 0;
    // Whether the player (an index) is the local player.
    virtual bool IsMe(int player) const = 0;
    virtual void SetScore(long long score) = 0;
    // Colour indices of the local player and of player n.
    virtual int GetMyColor() const = 0;
    virtual int GetPlayerColor(int player) const = 0;
    virtual void OnGameStarted() {}
    // legal: the table's legal state is 0; then the score, a second game
    // value and the score speed.
    virtual void OnSingleGameEnd(bool legal, long long score, long long second, long long speed);

    // The table's multiplay penalty; no meta game here changes it.
    int m_Penalty = 0;
};

// The meta game of a table game (hot seat, unlock progress): it rides along
// with one game, and the table flow object owns it. The flow object calls
// CreateInterface, IsMultiplayLike, OnInitGameMode and OnLoadingFinished on
// its loader thread while loading (nothing else touches the meta game then),
// everything else on the main thread.
class cZoruzozMetaGame {
public:
    virtual ~cZoruzozMetaGame();
    // The per-player handle (the table keeps and deletes it).
    virtual cZoruzozMetaGameInterface* CreateInterface() = 0;
    virtual bool IsValid() const = 0;
    // Played against others.
    virtual bool IsMultiplay() const { return true; }
    virtual bool IsMultiplayLike() const = 0;
    virtual void OnLoadingFinished() = 0;
    virtual void OnTableVisible() = 0;
    virtual void Restart() = 0;
    // What the in-game HUD shows: the players present (a bit per player),
    // the members with their colours (0 to 3) and scores, the leader's
    // score, and the time played and left (seconds).
    virtual Qv::s32 GetPlayersPresenceMask() const = 0;
    virtual int GetMemberNum() const = 0;
    virtual int GetColorOf(int member) const = 0;
    virtual Qv::s64 GetScoreOf(int member) const = 0;
    // No meta game here names its players: a call is a fault of the
    // program (an orderly stop).
    virtual Qv::String GetNameOf(int member) const;
    virtual Qv::s64 GetLeaderScore() const = 0;
    virtual float GetElapsedTime() const = 0;
    virtual float GetTimeLeft() const = 0;
    virtual void OnGameStarted() {}
    virtual void OnInitGameMode() {}
    // The frame time and a state flag of the table (the table's resume
    // countdown runs).
    virtual void PostProcess(float dt, bool flag) = 0;
    // The unlock progress's score of the current ball (the game score minus
    // the game score when the ball began); 0 for a meta game without one.
    virtual long long GetCurrentBallScore() const { return 0; }

    // Kept up to date by the meta game for the HUD, which reads it directly.
    Qv::s64 m_LeaderScore = 0;
    // Set when the table has finished loading.
    int m_Loaded = 0;

    // The match's settings: the goal (zero or more a score goal, negative
    // minus the time limit in seconds; its low 32 bits are the score-limit
    // value) and the penalty.
    struct sMatchSettings {
        Qv::s64 goal = 0;
        Qv::s32 penalty = 0;
    };
    sMatchSettings m_MatchSettings;
};
