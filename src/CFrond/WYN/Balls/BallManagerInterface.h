#pragma once
// The table logic's view of the ball manager without a connection to it:
// "BallManagerInterface" answers each query slot with its own signals and
// forwards each command to the ball manager, its launcher or the ball
// saver; "Ranking" orders the players of the game by score and hands out
// the places one after the other.
//
// Table data never stops the table: without a ball manager (or its
// launcher or ball saver) a slot that needs it does nothing.
#include "CFrond/Common/FRTarget.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class BallManager;
class BallSaverBase;
class FRTable;

// "BallManagerInterface".
class BallManagerInterface : public FRTarget {
    FR_NODE(BallManagerInterface, FRTarget);

    // Binds to the table's ball manager.
    void Initialize() override;

    // Slots, in their order.
    void OngetBallSaverStatus();
    void OngetBallSaver_Once();
    void OngetBallSaver_remainingTime();
    void OnstartBallSaver(const float& time);
    void OnstartBallSaverOnce();
    void OnstartBallSaverOnceAtTime(const float& time);
    void OnsaveBallOff();
    void OnextraBallReached();
    void OnlauncANewBall();
    void OnlauncANewBall_manual();
    void OngetNumberOfPlayers();
    void OngetBallsLeftOnThePlayfield();
    void OngetActualPlayer();
    void OngetPlayerScore(const Qv::s64& player);
    void OngetAllPlayersScore();
    void OngetExtraballAvailable();
    void OnsetBallsNumberOfBallout(const Qv::s64& at);
    void OnisLastPlayer();
    void OnisMultiplayerGame();
    void OngetRemainingBalls();
    void OnsetDotMatrixVisible(const bool& visible);
    void OnisHotSeatGame();

    BallManager* ballManager = nullptr;

    static inline int s_extraballAvailable = -1;
    static inline int s_totalExtraBalls = -1;
    static inline int s_lockedExtraBalls = -1;
    static inline int s_availableExtraBalls = -1;
    static inline int s_NumberOfPlayers = -1;
    static inline int s_ActualPlayer = -1;
    static inline int s_PlayerScore = -1;
    static inline int s_ballsLeft = -1;
    static inline int s_ballsLeftOnThePlayfield = -1;
    static inline int s_ballSaverStatus = -1;
    static inline int s_ballSaver_Once = -1;
    static inline int s_ballSaver_remainingTime = -1;
    static inline int s_extraBallAccepted = -1;
    static inline int s_extraBallDenied = -1;
    static inline int s_lastPlayer = -1;
    static inline int s_MultiplayerGame = -1;
    static inline int s_remainingBalls = -1;
    static inline int s_HotSeatGame = -1;

private:
    FRTable* Host() const;
    // The ball saver the launcher took, or null.
    BallSaverBase* Saver() const;
    // The table's multiplayer kind is networked (1) or split screen (-1).
    bool IsMultiplayerKind() const;
};

// "Ranking": the players in ascending order of score (compared unsigned),
// ties in their index order.
class Ranking : public FRTarget {
    FR_NODE(Ranking, FRTarget);

    // Fills and sorts the lists from the ball manager; the next place is 0.
    void Reset() override;
    void Onreset() { Reset(); }
    // Hands out "PlaceCounter" and, for places 0 to 3 that the lists hold,
    // its score; then the counter moves on, wrapping at the player count.
    void OngetNext();

    // Properties, in their order.
    int PlaceCounter = 0;
    Qv::DynamicArray<Qv::s64> Players;
    Qv::DynamicArray<Qv::s64> Scores;

    BallManager* ballManager = nullptr;

    static inline int s_place = -1;
    // The score signals of places 0 to 3 follow each other.
    static inline int s_player1_score = -1;
    static inline int s_player2_score = -1;
    static inline int s_player3_score = -1;
    static inline int s_player4_score = -1;
};

// Orders the player indices so that lower scores (unsigned) come first: up
// to seven by selection (each place takes the first of the strictly lowest
// after it), longer lists by the engine's quick sort with the same order.
// An index without a score sorts as score 0.
void SortPlayersByScore(Qv::DynamicArray<Qv::s64>& players, const Qv::DynamicArray<Qv::s64>& scores);
