#pragma once
// What the play table tells the application above it and asks of it while
// a game runs: the game's events for the event listeners (a game starts, a
// single or hot-seat game ends, the content progressed, the player beat
// their own best, the table logic's gameplay events), its metric events,
// the achievements it earns, and the message boxes over the game.
//
// The table libraries own this list; each library that owns a part fills it
// in when it loads (the shell: the events and the achievements; the GUI
// shell: the message boxes; the metric system: its events). A part left empty reports nothing; an empty ask
// answers "none": no box is on screen, no achievement is unlocked (so none
// is shown) and no box opens.
#include "Process/PlatformLib/Process.h"
#include "base/delegate.h"
#include "base/purestring.h"

struct PlayTableReports {
    // --- the game's events
    void (*gameStarted)() = nullptr;
    void (*singleGameEnded)(long long score, long long playTime, long long scoreSpeed, long long bestOneMinute,
                            bool extraBallPurchased, int legalState) = nullptr;
    void (*hotSeatGameEnded)() = nullptr;
    void (*contentProgressed)() = nullptr;
    void (*ownBestBeaten)() = nullptr;
    // A gameplay event of the table logic with up to four parameters (a
    // parameter without text ends the list).
    void (*gameplayEvent)(const Qv::PureString& name, const Qv::PureString& p1, const Qv::PureString& p2,
                          const Qv::PureString& p3, const Qv::PureString& p4) = nullptr;

    // A named metric event with count key and value pairs.
    void (*metricEvent)(const Qv::PureString& name, int count, const Qv::PureString* keys,
                        const Qv::PureString* values) = nullptr;

    // --- the achievements
    // Unlocks the achievement of that id: true when it was locked until now
    // (the platform's achievements hear of it too).
    bool (*unlockAchievement)(int id) = nullptr;

    // --- the message boxes
    bool (*anyMessageBoxActive)() = nullptr;
    // Opens the warning that the table's settings are not the factory ones,
    // with OK and a button to the operator menu, which calls openOperatorMenu.
    PlatformLib::PPtr<PlatformLib::Process> (*showFactorySettingsWarning)(Qv::Delegate<void()> openOperatorMenu) =
        nullptr;
    // The box's owner goes: the box calls nothing back any more.
    void (*forgetMessageBox)(PlatformLib::Process& box) = nullptr;
};

// The play table's list, filled in by its owners.
PlayTableReports& playTableReports();

// The asks with their "none" answers.
inline bool anyTableMessageBoxActive()
{
    return playTableReports().anyMessageBoxActive && playTableReports().anyMessageBoxActive();
}
