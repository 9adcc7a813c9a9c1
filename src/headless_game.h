#pragma once
// A whole game played without a player, as the program's run does it: in
// attract mode the ball manager's "startGame" comes at a set frame, each
// ball of the game is launched on its own (the table's ball 0 put at the
// launch point and sent up the table) and plays until it drains, and the
// table's own ball-out and game-over sequences run. It prints the game's
// start, each ball, every change of the score, each ball out and the game
// over with the score.
#include <cstdio>

#include "Process/PlatformLib/Event.h"
#include "base/qvtypes.h"

class FRTable;

// The table frame whose end starts the program's game.
constexpr int kHeadlessGameStartFrame = 120;

class HeadlessGame {
public:
    // startFrame: the table frame whose end starts the game.
    HeadlessGame(int startFrame, std::FILE* out);
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // After each table frame (counted from 1).
    void step(FRTable& host, int frame, float seconds);
    // The game was over (the play table's game end).
    bool ended() const { return m_ended; }
    Qv::s64 finalScore() const { return m_finalScore; }

private:
    void launch(FRTable& host, float seconds);
    void onBallOut() { ++m_ballOuts; }

    int m_startFrame;
    std::FILE* m_out;
    bool m_started = false;
    bool m_ended = false;
    bool m_launchDue = false;
    int m_ballOuts = 0;
    int m_ballOutsSeen = 0;
    Qv::s64 m_lastScore = 0;
    Qv::s64 m_finalScore = 0;
    PlatformLib::EventHandler<void()> m_ballOutHandler;
};
