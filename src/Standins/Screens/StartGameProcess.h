#pragma once
// Stand-ins of the meta-game's start-game processes until they land, with
// their names. Create starts a game of a table with a game type: 0 a single
// game (the offline process when offline, else the single-game process),
// 2 to 4 a hot-seat game of that many players; any other type starts
// nothing (one log line). Each call is recorded
// ("cMEKStartGameBaseProcess::Create <table> <type> <offline> <restart>").
//
// Creating a process starts it: the program's table hooks build the table's
// flow object (the table host's class, which this side cannot name); the
// process gives it to the menu layer's "LoadingScreen" ("EggsLoadingScreen"
// while unlocking by progress is on) and navigates there, or hands it to the
// game flow at once without one. Then, once per step, while the table loads:
// when the table reports it has loaded, the held loading screen hears
// OnLoadCompleted and is asked CanFinishLoading; on true (or without a
// loading screen) the table finishes loading and the process ends. A table
// the game flow refused ends it too.
#include "Process/PlatformLib/Process.h"

class GameFlowObject;
class cLoadingScreen;

// What the program does for a start; it installs its hooks at start-up.
class cStartGameTableHooks {
public:
    cStartGameTableHooks() = default;
    virtual ~cStartGameTableHooks() = default;
    cStartGameTableHooks(const cStartGameTableHooks&) = delete;
    cStartGameTableHooks& operator=(const cStartGameTableHooks&) = delete;

    // The table's flow object for the game type, ready for the flow change;
    // null when the game cannot start (the program logs why).
    virtual GameFlowObject* CreateTableFlowObject(int tableId, int gameType, bool offline, bool restart) = 0;
    // The object is still the table's flow object (the game flow may have
    // refused and deleted it). The object is compared, never read.
    virtual bool IsTableAlive(const GameFlowObject* object) const = 0;
    // The table has loaded and waits for FinishTableLoading.
    virtual bool IsTableLoaded(const GameFlowObject* object) const = 0;
    virtual void FinishTableLoading(GameFlowObject* object) = 0;
};

class cMEKStartGameBaseProcess : public PlatformLib::Process {
public:
    // A replacement of the whole start (tests): called instead of the
    // processes; true when it started the game.
    using Starter = bool (*)(int tableId, int gameType, bool offline, bool restart);

    static constexpr const char* LoadingScreenName = "LoadingScreen";
    static constexpr const char* EggsLoadingScreenName = "EggsLoadingScreen";
    static constexpr const char* ScreenLayerName = "Screens";
    // Error codes: no flow object, the game flow refused the table.
    static constexpr int ErrorNoTable = 1;
    static constexpr int ErrorRefused = 2;

    // True when a game-start process took the table's flow object on.
    static bool Create(int tableId, int gameType, bool offline, bool restart);
    static void SetStarter(Starter starter) { s_Starter = starter; }
    static Starter GetStarter() { return s_Starter; }
    static void SetTableHooks(cStartGameTableHooks* hooks) { s_Hooks = hooks; }
    static cStartGameTableHooks* GetTableHooks() { return s_Hooks; }

    // The last state: the loading screen's questions, then the table's
    // FinishLoading.
    bool OnWork(double dt) override;

    int GetTableId() const { return m_TableId; }
    int GetGameType() const { return m_GameType; }
    bool IsOffline() const { return m_Offline; }
    bool IsRestart() const { return m_Restart; }
    // The flow object handed on (compared only; the game flow owns it).
    const GameFlowObject* GetFlowObject() const { return m_FlowObject; }
    // The loading screen navigated to, while the layer still has it; null
    // otherwise.
    cLoadingScreen* GetLoadingScreen() const;
    bool HasCompletedLoad() const { return m_LoadCompleted; }
    bool HasFinishedLoading() const { return m_FinishedLoading; }

protected:
    // Builds the flow object and hands it on; a failure ends the process
    // with its error.
    cMEKStartGameBaseProcess(const char* name, int tableId, int gameType, bool offline, bool restart);

private:
    bool Begin();

    int m_TableId = -1;
    int m_GameType = 0;
    bool m_Offline = false;
    bool m_Restart = false;
    bool m_LoadCompleted = false;
    bool m_FinishedLoading = false;
    GameFlowObject* m_FlowObject = nullptr;
    cLoadingScreen* m_LoadingScreen = nullptr;

    static inline Starter s_Starter = nullptr;
    static inline cStartGameTableHooks* s_Hooks = nullptr;
};

// A new single game on the table.
class cMEKStartSingleGameProcess : public cMEKStartGameBaseProcess {
public:
    cMEKStartSingleGameProcess(int tableId, bool restart);
};

// A new single game on the table without the game server.
class cMEKStartOfflineGameProcess : public cMEKStartGameBaseProcess {
public:
    cMEKStartOfflineGameProcess(int tableId, bool restart);
};

// A new hot-seat game of 2 to 4 players on the table.
class cMEKStartHotSeatGameProcess : public cMEKStartGameBaseProcess {
public:
    cMEKStartHotSeatGameProcess(int tableId, int gameType, bool restart);
};
