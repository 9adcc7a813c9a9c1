#pragma once
// The meta game of a hot-seat game: two to four players take turns on one
// device. It answers the HUD from the table's ball manager (the players,
// whose turn it is, each player's score, the leader's score) and keeps the
// leader score field at 1 until the first point so the HUD never shows 0.
//
// The start-game process makes it with the table flow object it belongs to;
// the flow object owns it. The handle goes to the table, which deletes it;
// the meta game and its handle forget each other when either goes first.
#include "Game/MetaGame.h"

class FRTable;
class GameFlowObject_Table;
class cHotSeatMetaGame;

class cHotSeatMetaGameInterface : public cZoruzozMetaGameInterface {
public:
    cHotSeatMetaGameInterface(FRTable* table, cHotSeatMetaGame* game);
    ~cHotSeatMetaGameInterface() override;
    cHotSeatMetaGameInterface(const cHotSeatMetaGameInterface&) = delete;
    cHotSeatMetaGameInterface& operator=(const cHotSeatMetaGameInterface&) = delete;

    bool IsValid() const override { return true; }
    // The player whose ball is in play.
    bool IsMe(int player) const override;
    void SetScore(long long) override {}
    int GetMyColor() const override;
    int GetPlayerColor(int player) const override { return player; }

    // The table logic host (null until the table has one).
    FRTable* m_Table = nullptr;

private:
    friend class cHotSeatMetaGame;
    int CurrentPlayer() const;

    cHotSeatMetaGame* m_Game = nullptr;
};

class cHotSeatMetaGame : public cZoruzozMetaGame {
public:
    // The flow object that will own it (its logic host is taken from there).
    explicit cHotSeatMetaGame(GameFlowObject_Table* owner);
    ~cHotSeatMetaGame() override;
    cHotSeatMetaGame(const cHotSeatMetaGame&) = delete;
    cHotSeatMetaGame& operator=(const cHotSeatMetaGame&) = delete;

    // The one handle, made on the first call.
    cZoruzozMetaGameInterface* CreateInterface() override;
    bool IsValid() const override { return true; }
    bool IsMultiplayLike() const override { return false; }
    void OnLoadingFinished() override;
    void OnTableVisible() override {}
    void Restart() override {}
    // One bit per player, lowest first.
    Qv::s32 GetPlayersPresenceMask() const override;
    int GetMemberNum() const override;
    int GetColorOf(int member) const override { return member; }
    // 0 for a player who is not in the game.
    Qv::s64 GetScoreOf(int member) const override;
    // The table's game score: the highest player score.
    Qv::s64 GetLeaderScore() const override;
    float GetElapsedTime() const override { return 0.0f; }
    float GetTimeLeft() const override { return 1.0f; }
    void PostProcess(float dt, bool flag) override;

    cHotSeatMetaGameInterface* m_Interface = nullptr;
    FRTable* m_Table = nullptr;

private:
    friend class cHotSeatMetaGameInterface;
    FRTable* OwnerHost() const;

    GameFlowObject_Table* m_Owner = nullptr;
};
