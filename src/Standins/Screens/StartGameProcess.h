#pragma once
// Stand-in of the start-game process until the meta-game's lands, with its
// name: Create starts a game of a table with a game type. What starting
// means is the program's (it builds the table's flow object and hands it to
// the loading screen; see menu_table_start.h): it installs the starter with
// SetStarter. Each start is recorded ("cMEKStartGameBaseProcess::Create
// <table> <type> <offline> <flag>"); without a starter nothing else happens.
class cMEKStartGameBaseProcess {
public:
    using Starter = bool (*)(int tableId, int gameType, bool offline, bool flag);

    // True when the starter started the game.
    static bool Create(int tableId, int gameType, bool offline, bool flag);
    static void SetStarter(Starter starter) { s_Starter = starter; }
    static Starter GetStarter() { return s_Starter; }

private:
    static inline Starter s_Starter = nullptr;
};
