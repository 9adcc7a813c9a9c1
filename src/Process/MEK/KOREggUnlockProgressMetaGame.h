#pragma once
// The meta game of a single game while the table-unlock progress runs: it
// turns the table's running score into the score of each lost ball, passes
// the ball scores and the final score of a fully legal game to the
// unlock-progress handler, and remembers the table's unlock state at the
// game's start so that the result screens can show the steps the game
// completed.
//
// The table deletes the handle it received; the meta game and its handle
// forget each other when either goes first. The HUD's questions about
// members, scores and time have no answer here: the program never asks them
// of a single game, so a call is a fault of the program (an orderly stop).
#include "Process/PlatformLib/Event.h"
#include "Game/MetaGame.h"
#include "base/dynamicarray.h"

class cKOREggUnlockProgressMetaGame;

class cKOREggUnlockProgressMetaGameInterface : public cZoruzozMetaGameInterface {
public:
    explicit cKOREggUnlockProgressMetaGameInterface(cKOREggUnlockProgressMetaGame* game) : m_Game(game) {}
    ~cKOREggUnlockProgressMetaGameInterface() override;
    cKOREggUnlockProgressMetaGameInterface(const cKOREggUnlockProgressMetaGameInterface&) = delete;
    cKOREggUnlockProgressMetaGameInterface& operator=(const cKOREggUnlockProgressMetaGameInterface&) = delete;

    bool IsValid() const override { return true; }
    bool IsMe(int) const override { return true; }
    // The current score; the ball score follows it.
    void SetScore(long long score) override;
    int GetMyColor() const override { return -1; }
    int GetPlayerColor(int) const override { return -1; }
    // Only a legal game counts its final score.
    void OnSingleGameEnd(bool legal, long long score, long long second, long long speed) override;

private:
    friend class cKOREggUnlockProgressMetaGame;
    cKOREggUnlockProgressMetaGame* m_Game;
};

class cKOREggUnlockProgressMetaGame : public cZoruzozMetaGame {
public:
    explicit cKOREggUnlockProgressMetaGame(int tableId);
    // Leaves the ball-out event; a handle never handed out goes too.
    ~cKOREggUnlockProgressMetaGame() override;
    cKOREggUnlockProgressMetaGame(const cKOREggUnlockProgressMetaGame&) = delete;
    cKOREggUnlockProgressMetaGame& operator=(const cKOREggUnlockProgressMetaGame&) = delete;

    // The handle made with the meta game, the same on every call.
    cZoruzozMetaGameInterface* CreateInterface() override;
    bool IsValid() const override { return true; }
    bool IsMultiplay() const override { return false; }
    bool IsMultiplayLike() const override { return false; }
    // Listens to the ball-outs from here on, then restarts.
    void OnLoadingFinished() override;
    void OnTableVisible() override {}
    // Scores to 0, the ball scores forgotten, the starting state read again.
    void Restart() override;
    Qv::s32 GetPlayersPresenceMask() const override { return 1; }
    int GetMemberNum() const override { return 1; }
    int GetColorOf(int member) const override;
    Qv::s64 GetScoreOf(int member) const override;
    Qv::String GetNameOf(int member) const override;
    Qv::s64 GetLeaderScore() const override;
    float GetElapsedTime() const override;
    float GetTimeLeft() const override;
    void PostProcess(float, bool) override {}
    long long GetCurrentBallScore() const override { return m_BallScore; }

    // The meta game of the table that runs (the latest made and not yet
    // deleted), or null: the result screens read its steps after the game.
    static cKOREggUnlockProgressMetaGame* Current() { return s_Current; }
    // Unlock steps complete when the game (re)started, and now (0 to 3).
    int GetStartingProgress() const;
    int GetResultProgress() const;
    // The ball-out event's handler.
    void OnBallout();

    int GetTableId() const { return m_TableId; }
    const Qv::DynamicArray<Qv::s64>& GetBallScores() const { return m_BallScores; }

    // Consecutive set bits from bit 0 among bits 0 to 2 of a state.
    static int CountSteps(int state);

private:
    friend class cKOREggUnlockProgressMetaGameInterface;

    PlatformLib::EventHandler<void()> m_BallOutHandler;
    int m_TableId;
    Qv::s64 m_CurrentScore = 0;
    Qv::s64 m_BallScore = 0;
    Qv::s64 m_ScoreAtLastBallOut = 0;
    Qv::u8 m_StartingState = 0;
    Qv::DynamicArray<Qv::s64> m_BallScores;
    cKOREggUnlockProgressMetaGameInterface* m_Interface = nullptr;
    static inline cKOREggUnlockProgressMetaGame* s_Current = nullptr;
    bool m_InterfaceHandedOut = false;
};
