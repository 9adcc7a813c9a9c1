#pragma once
// The running table's audits are declared on the table's side.
#include "CFrond/WYN/Host/TableAudits.h"

class DataBuffer;
class DataBufferIOHandler;
class FRUcs2;
class cGUIPauseMenuObject;
struct sViewportDefinition;

// What the menu screens ask of the table game that runs under them (the
// pause menus): its type, whether boosters are active, whether a game is in
// progress and whether the table guide keeps a stored state of it. The
// table game's flow object answers while it exists; without one no table
// game runs.
struct TableInfo;
class cCompetitionStat;

class cRunningTableGame {
public:
    cRunningTableGame() = default;
    virtual ~cRunningTableGame();
    cRunningTableGame(const cRunningTableGame&) = delete;
    cRunningTableGame& operator=(const cRunningTableGame&) = delete;

    // 0 a single game, 2 to 4 hot seat, 1 and -1 other types (-1 split play).
    virtual int GetRunningGameType() const = 0;
    virtual bool HasActiveBooster() const = 0;
    // False when the table logic or its play table is missing.
    virtual bool HasPlayTable() const = 0;
    // The play table reports a game that is running and not over.
    virtual bool IsGameInProgress() const = 0;
    virtual bool HasTableGuideState() const = 0;
    // The table's initials entry (a high score's name) is open and takes the
    // keys.
    virtual bool IsInitialsEntryOpen() const { return false; }
    // The game's score (the highest player score) and the score of the
    // current ball (the game score minus the game score when the ball
    // began, as the game's unlock progress keeps it); 0 when unknown.
    virtual long long GetRunningGameScore() const { return 0; }
    virtual long long GetRunningBallScore() const { return 0; }
    // The description of the table that runs (its name, context id and
    // "PITid=" value); null when unknown.
    virtual const TableInfo* GetRunningTableInfo() const { return nullptr; }

    // What the pause menus do to the running table (each nothing, or the
    // answer of no table, unless the game has it).
    // The table's context id (-1: unknown).
    virtual int GetRunningTableID() const { return -1; }
    // Takes the game's boosters back; restarts the game in place.
    virtual void ResetRunningBoosters() {}
    virtual void RestartRunningGame() {}
    // The game's pause menu object, or null.
    virtual cGUIPauseMenuObject* GetRunningPauseMenu() { return nullptr; }
    // The table's operator menu opens over the game.
    virtual void OpenRunningOperatorMenu() {}
    // The table guide's mode of the table logic: start, page, finish; the
    // game's flag that the guide runs.
    virtual void RunningTableGuideStart() {}
    virtual void RunningTableGuidePage(int) {}
    virtual void RunningTableGuideFinish() {}
    virtual void SetTableGuideRunning(bool) {}
    virtual bool IsTableGuideRunning() const { return false; }
    // Keeps the state the table guide saved of the game while it runs (null
    // lets go of it).
    virtual void HoldTableGuideState(DataBuffer*) {}
    // Applies a flipper sensitivity to the running table.
    virtual void SetRunningArmSensitivity(float) {}
    // Where the play table is drawn, or null without one.
    virtual sViewportDefinition* GetRunningViewport() { return nullptr; }
    // Writes the running game's stored state through the handler (false when
    // it did not fit or there is no table); restores one (false when the
    // table refuses it).
    virtual bool StoreRunningState(DataBufferIOHandler&) { return false; }
    virtual bool RestoreRunningState(DataBufferIOHandler&) { return false; }
    // The audits of the game's table, or null.
    virtual cRunningTableAudits* GetRunningAudits() { return nullptr; }
    // The competition record of the play table's score counter (the goals
    // of the running game), or null without a play table.
    virtual const cCompetitionStat* GetRunningCompetitionStat() const { return nullptr; }

    // The running table game, or null.
    static cRunningTableGame* Get() { return s_Current; }
    // Made the running one (null: none); a game that goes stops being it.
    static void Set(cRunningTableGame* game) { s_Current = game; }

private:
    static cRunningTableGame* s_Current;
};
