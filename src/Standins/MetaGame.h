#pragma once
// Stand-ins of the meta-game objects that the table scene owns or asks,
// until the meta game exists: the competition handler and its score counter
// (no competitions; the handler's stored record is one big-endian word, the
// selected competition, -1 for none) and the meta-game interface of a game.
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

// What the table asks of the meta game of the running game.
class cZoruzozMetaGameInterface {
public:
    virtual ~cZoruzozMetaGameInterface();
    virtual bool IsValid() const = 0;
    // Colour indices of the local player and of player n.
    virtual int GetMyColor() const = 0;
    virtual int GetPlayerColor(int player) const = 0;
    // Whether the member of the meta game is the local player.
    virtual bool IsMe(int) const { return false; }
};

// The meta game of a table game (hot seat, egg-unlock progress): the hooks
// the table flow object calls. Does nothing here; tests derive from it.
class cZoruzozMetaGame {
public:
    virtual ~cZoruzozMetaGame();
    virtual void OnInitGameMode() {}
    virtual void OnLoadingFinished() {}
    virtual void OnTableVisible() {}
    virtual bool IsValid() const { return true; }
    // resumeCountdown: the table's resume countdown runs.
    virtual void PostProcess(float, bool) {}
    virtual void Restart() {}
    virtual bool IsMultiplayLike() const { return false; }
    // The scene's view of the meta game (the scene owns it); null for none.
    virtual cZoruzozMetaGameInterface* CreateInterface() { return nullptr; }
    // The unlock progress's score of the current ball (the game score minus
    // the game score when the ball began); 0 here.
    virtual long long GetCurrentBallScore() const { return 0; }

    // What the in-game HUD shows of it: whether it is played against others
    // (true unless a kind answers otherwise), the players present (a bit per
    // player), the members with their colours (0 to 3) and scores, the
    // leader's score, and the time played and left (seconds).
    virtual bool IsMultiplay() const { return true; }
    virtual Qv::s32 GetPlayersPresenceMask() const { return 0; }
    virtual int GetMemberNum() const { return 0; }
    virtual int GetColorOf(int member) const { return member; }
    virtual Qv::s64 GetScoreOf(int) const { return 0; }
    virtual Qv::s64 GetLeaderScore() const { return 0; }
    virtual float GetElapsedTime() const { return 0.0f; }
    virtual float GetTimeLeft() const { return 0.0f; }

    // The match's settings: the goal (zero or more a score goal, negative
    // minus the time limit in seconds; its low 32 bits are the score-limit
    // value) and the penalty.
    struct sMatchSettings {
        Qv::s64 goal = 0;
        Qv::s32 penalty = 0;
    };
    sMatchSettings m_MatchSettings;
};
