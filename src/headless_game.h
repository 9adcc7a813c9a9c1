#pragma once
// The program's own player: a test and demo driver of the program, used
// headless and by --autoplay in a window. It plays a whole game on the table
// only through the key events a person gives (handed to the same place as
// the display's events): in attract mode it taps the launch key to start a
// game (a table that starts none on it within kStartPatience has its game
// started as the start-game process does); a ball that waits in the launcher is fired by the launch key held
// for a set time; a flipper's key goes down while a ball is within the
// flipper's reach as the physics reckons it (the body's near reach around
// its origin) and up again after a set time. Its small choices
// (how long it holds a key) come from a seeded generator, so that on a table
// with a fixed seed a game is the same run after run.
//
// It prints the game's start, each ball out, each multiball, the game over
// with each player's score and the hits of each scoring object of the table.
//
// A message box shown while it plays holds the table; the player reads it
// for kBoxReadTime and confirms it with Enter (pressed one frame, released
// the next), again each kBoxReadTime while a box stays up, and plays on
// once no box is shown.
//
// A score that enters the table's high-score list opens the table's initials
// entry at the game's end. The player then types the initials SMP as a
// person would (arrow keys to the letter, Enter to pick it and Enter to
// confirm), one key a frame and released the next, after `patience` frames
// in which the person pressed nothing; any key or stick of the person's
// makes it wait that long again. The game ends when no entry is open any
// more.
#include <cstdio>
#include <functional>
#include <vector>

#include "Process/PlatformLib/Event.h"
#include "base/qvtypes.h"

class Arm;
class FRTable;
class InitialsConsole;
union SDL_Event;
namespace Qv {
class DesktopInput;
}

// The table frame after which the player starts a game.
constexpr int kHeadlessGameStartFrame = 120;
// In a window the person has 10 seconds to begin the initials.
constexpr int kWindowInitialsPatience = 600;
// The generator's seed of the program's player and of its table.
constexpr Qv::u32 kProgramPlayerSeed = 0x5A5A2026u;

class HeadlessGame {
public:
    // Where the player's key events go: the display layer's hand-on of an
    // event in the program.
    using KeySink = std::function<void(const SDL_Event&)>;

    // startFrame: the table frame after which the game is started; keys:
    // where its key events go.
    HeadlessGame(int startFrame, std::FILE* out, KeySink keys, int patience = 0, Qv::u32 seed = kProgramPlayerSeed);
    // The keys straight into the desktop input (the controller's keyboard).
    HeadlessGame(int startFrame, std::FILE* out, Qv::DesktopInput& keys, int patience = 0,
                 Qv::u32 seed = kProgramPlayerSeed);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // After each table frame (counted from 1; seconds: the table time so
    // far): the keys for the next frame.
    void step(FRTable& host, int frame, float seconds);
    // The game was over (the play table's game end) and its initials, if the
    // score asked for them, were entered.
    bool ended() const { return m_ended; }
    bool started() const { return m_started; }
    Qv::s64 finalScore() const { return m_finalScore; }
    // Launch-key presses that fired a waiting ball.
    int launches() const { return m_launches; }
    // Flipper-key presses.
    int flips() const { return m_flips; }
    // While held, a ball waiting in the launcher is left to someone else
    // (a finger on the touch plunger); the player fires none, and lets the
    // launch key that started the game go as soon as the game runs.
    void holdLaunches(bool hold) { m_holdLaunches = hold; }
    // While held, the player works no flipper (a person who lets the balls
    // go); a flipper's key already down goes up at its time.
    void holdFlippers(bool hold) { m_holdFlippers = hold; }

    // How long keys are held, in seconds.
    static constexpr float kLaunchHoldLeast = 0.4f;
    static constexpr float kLaunchHoldMost = 0.8f;
    static constexpr float kFlipHold = 0.25f;
    // After a flipper's key goes up, the least time before it goes down again.
    static constexpr float kFlipRest = 0.15f;
    // After the launch control in attract mode, the time the table has to
    // start its game before the player starts it as the start-game process
    // does (the ball manager's "startGame").
    static constexpr float kStartPatience = 2.0f;
    // How long the player reads a message box before confirming it.
    static constexpr float kBoxReadTime = 1.0f;
    // Enter presses that confirmed a message box.
    int boxesConfirmed() const { return m_boxesConfirmed; }
    // More than one ball in play for this long is a multiball.
    static constexpr float kMultiballLeast = 1.0f;

private:
    struct HeldKey {
        Qv::s32 code = 0;
        // The table time at which it goes up (a key of the initials: the
        // next step).
        float until = 0.0f;
        bool down = false;
        float restUntil = 0.0f;
    };
    struct Flipper {
        Arm* body = nullptr;
        Qv::s32 code = 0;
        HeldKey* key = nullptr;
    };

    void play(FRTable& host, float seconds);
    // While a message box is shown: reads, then confirms it; true while one
    // is shown (the player does nothing else then).
    bool answerBox(float seconds);
    void findFlippers(FRTable& host);
    bool ballNear(FRTable& host, const Arm& body) const;
    // Prints the start of a multiball: more than one ball in play for
    // kMultiballLeast.
    void watchBallsInPlay(FRTable& host, float seconds);
    void press(HeldKey& key, float until);
    void releaseDue(float seconds);
    void onBallOut() { ++m_ballOuts; }
    void report(FRTable& host, float seconds);
    // After the game's end: types on the open entry, or ends.
    void enterInitials(FRTable& host, float seconds);
    // The next key for the entry, towards SMP.
    Qv::s32 nextKey(const InitialsConsole& console);
    void key(Qv::s32 code, bool down);
    // A number from the seeded generator in [0, 1).
    float random();

    int m_startFrame;
    std::FILE* m_out;
    KeySink m_keys;
    int m_patience;
    Qv::u32 m_random;
    bool m_started = false;
    bool m_startAsked = false;
    float m_startAskedAt = 0.0f;
    bool m_gameOver = false;
    bool m_ended = false;
    HeldKey m_launch;
    HeldKey m_left;
    HeldKey m_right;
    std::vector<Flipper> m_flippers;
    bool m_flippersFound = false;
    int m_launches = 0;
    int m_flips = 0;
    bool m_holdLaunches = false;
    bool m_holdFlippers = false;
    // Since when more than one ball is in play (negative: not now), and
    // whether that multiball was said.
    float m_severalSince = -1.0f;
    bool m_multiballSaid = false;
    int m_multiballs = 0;
    // The entry typed on (null until one was open).
    InitialsConsole* m_entry = nullptr;
    // The key of the initials held since the last step (0 none).
    Qv::s32 m_held = 0;
    // Frames without a key of the person's on the open entry; keys pressed
    // on it.
    int m_idle = 0;
    int m_presses = 0;
    int m_ballOuts = 0;
    int m_ballOutsSeen = 0;
    Qv::s64 m_finalScore = 0;
    // Since when a message box is shown (negative: none); Enter is down.
    float m_boxSince = -1.0f;
    bool m_confirmDown = false;
    int m_boxesConfirmed = 0;
    PlatformLib::EventHandler<void()> m_ballOutHandler;
};
