#pragma once
// What the menu screens ask of the table game that runs under them (the
// pause menus): its type, whether boosters are active, whether a game is in
// progress and whether the table guide keeps a stored state of it. The
// table game's flow object answers while it exists; without one no table
// game runs.
struct TableInfo;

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
    // The game's score (the highest player score) and the score of the
    // current ball (the game score minus the game score when the ball
    // began, as the game's unlock progress keeps it); 0 when unknown.
    virtual long long GetRunningGameScore() const { return 0; }
    virtual long long GetRunningBallScore() const { return 0; }
    // The description of the table that runs (its name, context id and
    // "PITid=" value); null when unknown.
    virtual const TableInfo* GetRunningTableInfo() const { return nullptr; }

    // The running table game, or null.
    static cRunningTableGame* Get() { return s_Current; }
    // Made the running one (null: none); a game that goes stops being it.
    static void Set(cRunningTableGame* game) { s_Current = game; }

private:
    static cRunningTableGame* s_Current;
};
