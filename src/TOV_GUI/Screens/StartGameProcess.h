#pragma once
// The start-game processes as the menus and the pause and result screens
// call them: every table game, new or restarted, single or hot seat, online
// or offline, starts through cMEKStartGameBaseProcess::Create. The
// meta-game library builds the processes and installs its factory here at
// start-up; without it (the lower libraries' own tests) Create starts
// nothing and answers null. Each call is recorded
// ("cMEKStartGameBaseProcess::Create <table> <type> <offline> <restart>").
//
// A process checks that the table can be played, brings the boosters in
// line with the game server, creates the table's flow object and hands it to
// the loading screen, may show an interstitial while the table loads, and
// releases the loader thread the flow object holds at the end of its
// initialisation. Its errors end it with a message box (OnStop):
//   -1 the catalogue has no entry (or no startable description) of the table
//      (no box), -2 "PATCH_REQUIRED", -3 "QGS_SIGNIN_ERROR", -4 "GO_ONLINE",
//   -5 "NO_INTERNET_CONNECTION_NO_VIP".
// Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class GameFlowObject_Table;
class cGUIWaitMsgBoxProcess;
class cLoadingScreen;

class cMEKStartGameBaseProcess : public PlatformLib::Process {
public:
    // 0 a single game; 2, 3 or 4 a hot-seat game of that many players.
    using eGameType = int;
    // The meta-game library's creation of the variant (installed at start-up).
    using Factory = cMEKStartGameBaseProcess* (*)(int tableId, eGameType gameType, bool offline, bool restart);
    // A replacement of the whole start (tests): called instead of the
    // factory; Create then answers null.
    using Starter = bool (*)(int tableId, int gameType, bool offline, bool restart);
    // Told of every table flow object a start creates, before it loads (the
    // program's direct start fixes its random seed there).
    using TableCreatedHook = void (*)(GameFlowObject_Table* table);

    static constexpr const char* LoadingScreenName = "LoadingScreen";
    static constexpr const char* EggsLoadingScreenName = "EggsLoadingScreen";
    static constexpr const char* StoreItemScreenName = "KORStoreItemScreen";
    static constexpr const char* ScreenLayerName = "Screens";
    static constexpr const char* ProcessName = "cMEKStartGameBaseProcess";

    static constexpr int ErrorNoTable = -1;
    static constexpr int ErrorPatchRequired = -2;
    static constexpr int ErrorBoosterSync = -3;
    static constexpr int ErrorNoInternet = -4;
    static constexpr int ErrorNoInternetNotOwned = -5;

    // Creates and starts the variant of the game type: 2 to 4 hot seat, 0
    // offline or single. Another game type is a fault of the caller (an
    // orderly stop) once the processes are installed.
    static cMEKStartGameBaseProcess* Create(int tableId, eGameType gameType, bool offline, bool restart);
    static void SetFactory(Factory factory) { s_Factory = factory; }
    static Factory GetFactory() { return s_Factory; }
    static void SetStarter(Starter starter) { s_Starter = starter; }
    static Starter GetStarter() { return s_Starter; }
    static void SetTableCreatedHook(TableCreatedHook hook) { s_TableCreated = hook; }
    static TableCreatedHook GetTableCreatedHook() { return s_TableCreated; }

    // The earliest uptime (seconds) at which the next interstitial is due.
    static inline float s_NextAdTimer = 0.0f;

    ~cMEKStartGameBaseProcess() override;
    cMEKStartGameBaseProcess(const cMEKStartGameBaseProcess&) = delete;
    cMEKStartGameBaseProcess& operator=(const cMEKStartGameBaseProcess&) = delete;

    bool OnStart(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;
    // Called while the game is set up; nothing in every variant.
    virtual void SetupBoosters();
    virtual bool IsOfflineGame() const;

    // The wait box "PLEASEWAIT" unless one is open; cancelable: with the
    // button "MBCANCEL".
    void PopWaitMsgBox(bool cancelable);
    // Lets the wait box go (immediate: at once) and forgets it.
    void CloseWaitMsgBox(bool immediate);
    void ShowInterstitialAd_();
    void OnAdFinished(bool shown);
    // Counts the started game, then restarts the current table or creates
    // the table's flow object and hands it to the loading screen.
    void ChangeToGame();

    int GetTableId() const { return m_TableId; }
    eGameType GetGameType() const { return m_GameType; }
    bool IsOwned() const { return m_Owned; }
    bool IsRestart() const { return m_Restart; }
    bool IsShowAd() const { return m_ShowAd; }
    bool IsAdFinished() const { return m_AdFinished; }
    Qv::s8 GetStep() const { return m_Step; }
    cLoadingScreen* GetLoadingScreen() const { return m_LoadingScreen; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }
    // The flow object this start created, while it is the table's (null
    // otherwise).
    GameFlowObject_Table* GetTable() const;

protected:
    cMEKStartGameBaseProcess(int tableId, eGameType gameType, bool restart);

    // The wait box was cancelled by the player: the process cancels itself.
    bool CheckWaitBoxCancelled();
    // The loader may go on (the table of this start, else the current one).
    void FinishLoading();
    // Closes the pause menu of the current table.
    void ClosePauseMenu();
    // The game flow is changing and its loader thread runs.
    static bool IsLoaderRunning();
    // The game flow refused the table (one log line): the step's answer.
    bool EndRefused();
    // The interstitial once the new table loads (at once on a restart);
    // false while waiting, or when the table was refused (logged).
    bool ShowAdOnceLoading();
    // FinishLoading, and on a restart the pause menu closes.
    void ReleaseLoader();
    // The ad was not shown: the ad time-out and the time until the next one
    // is due (limited at 0 when asked).
    void FireAdSkipped(bool limitAtZero);

    int m_TableId;
    eGameType m_GameType;
    bool m_Owned = false;
    bool m_Restart;
    bool m_ShowAd = false;
    bool m_AdFinished = false;
    Qv::s8 m_Step = 0;
    cLoadingScreen* m_LoadingScreen = nullptr;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    GameFlowObject_Table* m_Table = nullptr;
    // The loading screen heard that the table has loaded.
    bool m_LoadCompletedTold = false;
    PlatformLib::EventHandler<void(bool)> m_AdFinishedHandler;

private:
    static inline Factory s_Factory = nullptr;
    static inline Starter s_Starter = nullptr;
    static inline TableCreatedHook s_TableCreated = nullptr;
};

// A single game with a game-server connection.
class cMEKStartSingleGameProcess : public cMEKStartGameBaseProcess {
public:
    cMEKStartSingleGameProcess(int tableId, bool restart);
    bool OnWork(double dt) override;
};

// A single game without one: only an owned table plays; else its store item
// screen opens.
class cMEKStartOfflineGameProcess : public cMEKStartGameBaseProcess {
public:
    cMEKStartOfflineGameProcess(int tableId, bool restart);
    bool OnWork(double dt) override;
    bool IsOfflineGame() const override;
};

// Two to four players on one device.
class cMEKStartHotSeatGameProcess : public cMEKStartGameBaseProcess {
public:
    cMEKStartHotSeatGameProcess(int tableId, eGameType gameType, bool restart);
    bool OnWork(double dt) override;
};
