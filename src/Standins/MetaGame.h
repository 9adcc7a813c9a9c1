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
};
