#pragma once
// WYNTweaks: rule overrides of one game beside the table's own logic: the
// ball save (scaled or endless), the balls per game (added or set), extra
// balls per ball (added or none), a game end at a score or time limit, no
// ball-out sequence, operator settings forced to factory values, local high
// scores on or off. Every override is off in a default record, so a default
// game is what the table logic alone makes it.
//
// The table flow object makes a record and the logic host keeps a copy for
// the game; a copy shares the game-end event of the record it came from, so
// whoever subscribed to the original hears the host's copy fire. The stored
// table state carries the block (Save, Load by logic-state version).
#include <memory>

#include "Process/PlatformLib/Event.h"
#include "base/qvtypes.h"

class DataBufferIOHandler;
class FRTable;

struct WYNBallSaveOverride {
    enum { kNone = 0, kScale = 1, kEndless = 2 };
    Qv::s32 mode = kNone;
    float factor = 0.0f;

    // Endless: the largest float; scale: factor x length; else the length.
    float GetLength(float length) const;
    // The saver's own flag, except false for an endless save.
    bool ShouldTurnOffAfterSave(bool turnOff) const;
    void Save(DataBufferIOHandler& out) const;
};

struct WYNBallNumberOverride {
    enum { kNone = 0, kAdd = 1, kSet = 2 };
    Qv::s32 mode = kNone;
    Qv::s32 value = 0;

    int GetBallNum(int balls) const;
    void Save(DataBufferIOHandler& out) const;
};

struct WYNSpecialGameEnd {
    enum { kNone = 0, kScoreLimit = 1, kTimeLimit = 2 };
    Qv::s32 mode = kNone;
    // Points (score limit) or whole seconds of game time (time limit).
    Qv::s64 limit = 0;

    void Save(DataBufferIOHandler& out) const;
};

class WYNTweaks {
public:
    using GameEndEvent = PlatformLib::Event<void()>;

    // The defaults and a new game-end event.
    WYNTweaks();

    // Once per frame after the host's logic: when the limit is first hit,
    // either the game ends at once (the ball waits at a manual launch) or
    // the ball ends by a silent tilt.
    void Process();
    // A ball-out started: a tilt the tweaks forced re-enables the score
    // board, unless the limit is a score limit.
    void OnBalloutStarted();
    // A ball-out ended: with the limit reached the game-end event fires.
    void OnBalloutFinished();
    // The host's reset: the special game end starts over.
    void Reset();
    void Save(DataBufferIOHandler& out) const;
    // The block of the logic-state version; bytes missing at the end read
    // as zeros.
    void Load(DataBufferIOHandler& in, int version);
    void Dump() const {}

    // Whether the special game end's limit is reached now.
    bool IsLimitReached() const;

    std::shared_ptr<GameEndEvent> gameEndEvent;
    bool endReached = false;
    bool forcedTilt = false;
    FRTable* table = nullptr;
    bool forceFactorySettings = false;
    bool localHighScores = true;
    bool disableExtraBalls = false;
    bool skipBallOutSequence = false;
    Qv::s32 extraBallsPerBall = 0;
    WYNBallSaveOverride ballSave;
    WYNBallNumberOverride ballNumber;
    WYNSpecialGameEnd specialGameEnd;

private:
    void FireGameEnd();
};
