#pragma once
// A whole game played without a player, as the program's run does it: in
// attract mode the ball manager's "startGame" comes at a set frame, each
// ball of the game is launched on its own (the table's ball 0 put at the
// launch point and sent up the table) and plays until it drains, and the
// table's own ball-out and game-over sequences run. It prints the game's
// start, each ball, every change of the score, each ball out and the game
// over with the score.
//
// A score that enters the table's high-score list opens the table's initials
// entry at the game's end. The game then types the initials SMP on the
// keyboard as a player would (arrow keys to the letter, Enter to pick it and
// Enter to confirm), one key a frame and released the next, after `patience`
// frames in which the player pressed nothing; any key or stick of the
// player's makes it wait that long again. The run's game ends when no entry
// is open any more.
#include <cstdio>

#include "Process/PlatformLib/Event.h"
#include "base/qvtypes.h"

class FRTable;
class InitialsConsole;
namespace Qv {
class DesktopInput;
}

// The table frame whose end starts the program's game.
constexpr int kHeadlessGameStartFrame = 120;
// In a window the player has 10 seconds to begin the initials.
constexpr int kWindowInitialsPatience = 600;

class HeadlessGame {
public:
    // startFrame: the table frame whose end starts the game; keys: the
    // keyboard the controller reads, for the initials.
    HeadlessGame(int startFrame, std::FILE* out, Qv::DesktopInput& keys, int patience = 0);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // After each table frame (counted from 1).
    void step(FRTable& host, int frame, float seconds);
    // The game was over (the play table's game end) and its initials, if the
    // score asked for them, were entered.
    bool ended() const { return m_ended; }
    Qv::s64 finalScore() const { return m_finalScore; }

private:
    void launch(FRTable& host, float seconds);
    void onBallOut() { ++m_ballOuts; }
    // After the game's end: types on the open entry, or ends.
    void enterInitials(FRTable& host, float seconds);
    // The next key for the entry, towards SMP.
    Qv::s32 nextKey(const InitialsConsole& console);
    void key(Qv::s32 code, bool down);

    int m_startFrame;
    std::FILE* m_out;
    Qv::DesktopInput& m_keys;
    int m_patience;
    bool m_started = false;
    bool m_gameOver = false;
    bool m_ended = false;
    // The entry typed on (null until one was open).
    InitialsConsole* m_entry = nullptr;
    // The key held since the last step (0 none).
    Qv::s32 m_held = 0;
    // Frames without a key of the player's on the open entry; keys pressed
    // on it.
    int m_idle = 0;
    int m_presses = 0;
    bool m_launchDue = false;
    int m_ballOuts = 0;
    int m_ballOutsSeen = 0;
    Qv::s64 m_lastScore = 0;
    Qv::s64 m_finalScore = 0;
    PlatformLib::EventHandler<void()> m_ballOutHandler;
};
