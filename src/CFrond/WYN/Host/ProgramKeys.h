#pragma once
// The program's own keys, apart from the player's controls (those reach the
// table through the controller): F2 opens the operator menu of the running
// table; where the program lets a person play on (a window without its own
// player), the launch keys after a game's end, with no initials entry open,
// replay the table as the result screen's replay does (a reset and a new
// start without reloading), and the table's attract mode takes over; not
// while the menus over the table (their result screen) are up.
//
// The display layer's event pump hands every event to HandleEvent; a key
// that goes down asks for its action, which runs at the next Apply, between
// two table frames, on the table running then. Key repeats ask nothing.
// Main thread only.
#include "base/qvtypes.h"

class FRTable;
union SDL_Event;

class ProgramKeys {
public:
    enum Action { kNone = 0, kOpenOperatorMenu = 1, kReplay = 2 };
    struct Binding {
        Qv::s32 key; // SDL key code
        Action action;
    };
    static const Binding bindings[];

    void HandleEvent(const SDL_Event& event);
    // Runs what was asked since the last call on the table (dropped without
    // one). The operator menu opens only on a table that has one: opening
    // resets the table's game.
    void Apply(FRTable* table);
    bool Pending() const { return m_pending != 0; }
    // Whether the launch keys replay a table whose game is over (off at
    // first).
    void SetReplayOnLaunch(bool on) { m_replayOnLaunch = on; }

    // The display layer's hook shape (user: the ProgramKeys).
    static void rawInputHook(const SDL_Event& event, void* user);

private:
    Qv::u32 m_pending = 0;
    bool m_replayOnLaunch = false;
};
