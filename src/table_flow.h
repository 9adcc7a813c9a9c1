#pragma once
// GameFlowObject_Table: the flow object that runs one table game. The
// start-game process fills it (setMetaInfo) and hands it to the flow
// manager, which loads it on its loader thread (addTo, initialize; the
// latter waits until the main thread calls FinishLoading), uploads it, makes
// it current (postInitialize) and then runs its frames (process, prerender,
// render) on the main thread until it switches away (removeFrom, destroy).
// It owns the table's logic host (FRTable with its scene) and, in split play,
// a second host whose physics step runs on a worker thread in lock-step with
// the main thread.
#include <atomic>
#include <memory>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/Host/TableAudits.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "base/config.h"
#include "base/log.h"
#include "base/mutex.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/thread.h"
#include "Process/PlatformLib/BlockAllocator.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "game_flow.h"
#include "sfx_manager.h"
#include "play_table.h"
#include "table_info.h"
#include "table_flow_screens.h"
#include "table_flow_still_frame.h"

class FRTable;
class cCompetitionStat;
class cZoruzozMetaGame;
struct sViewportDefinition;

namespace Qv {
class Graphics;
}

// The flow object's log channel ("tableflow"): refused tables, missing
// configuration.
extern Qv::Log log_tableflow;

class GameFlowObject_Table : public GameFlowObject {
public:
    bool isTableGame() const override { return true; }
    // The one instance there is (null when none).
    static GameFlowObject_Table* m_Instance;

    GameFlowObject_Table();
    ~GameFlowObject_Table() override;
    GameFlowObject_Table(const GameFlowObject_Table&) = delete;
    GameFlowObject_Table& operator=(const GameFlowObject_Table&) = delete;

    // Before the flow change: the catalogue entry (copied), the game type
    // (-1 split, 0 single, 1 online, 2 to 4 hot seat) and the model names.
    // False, with one log line and nothing changed, for another game type.
    bool setMetaInfo(const TableInfo& info, int gameType, const Qv::PureString& modelName,
                     const Qv::PureString& scoreModelName);
    void setGameType(int gameType);
    // Lets initialize (on the loader thread) return; a call before it waits
    // stays pending until it does.
    void FinishLoading();

    // The failure code of a table whose logic file is missing or damaged.
    static constexpr Qv::s32 kFailureNoLogic = 2;
    // The failure code of a table from outside the program whose load met
    // damage that would have stopped the engine (a model, mesh, collision
    // record, texture, animation, sound or display file).
    static constexpr Qv::s32 kFailureDamaged = 3;

    // Creates the hosts and loads the table. A table whose logic does not
    // load is refused (kFailureNoLogic, one log line naming the package; a
    // package from outside is set aside as it goes, see destroy); a
    // missing or damaged table.cfg is one log line and the defaults.
    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    // A table refused as damaged is told in one log line naming its package,
    // the member and what is wrong, and its package is set aside
    // ("<file>.damaged") and the catalogue read again, so that the table
    // downloads again.
    void destroy() override;
    // A table from outside the program (the library folder, downloads) loads
    // under the trap: its damage refuses the table (kFailureDamaged) instead
    // of stopping the program. The program's own tables keep the stop.
    bool trapsLoadStops() const override;
    Qv::s32 loadStopped(const char* reason, const char* file) override;
    // Why the load stopped, and the file it was reading then (empty when
    // it did not stop).
    const Qv::String& getLoadStop() const { return m_loadStop; }
    const Qv::String& getLoadStopFile() const { return m_loadStopFile; }

    // One frame of dt seconds (main thread).
    void process(float dt) override;
    void prerender() override;
    // Draws the first table from its camera over the graphics' viewport
    // (unless the table has a viewport of its own).
    void render(Qv::Graphics& graphics) override;
    // The first table's scene alone, on the display's main frame buffer as
    // it is bound (cleared first), the viewport back to the whole display
    // after it: the in-game GUI draws the table this way under its HUD.
    void renderTableUnderGUI(Qv::Graphics& graphics);
    // Frames that step without their render: after each, what its render
    // would have kept (the pause menu's picture of the table); before the
    // drawn frame that follows them, what the last one's render would have
    // left (the displays' dots). The drawn frame then shows what it shows
    // after every frame drawn.
    void followUndrawnFrame();
    void beforeDrawnFrame();
    void onPauseRequest() override;
    void onResume() override {}
    // The display changed size: the pause menu, and a table drawn in a
    // viewport of its own gets the default viewport again.
    void onResolutionChanged() override;

    // A replay without loading again.
    void Restart();
    // Takes the boosters of this game back.
    void ResetBoosters();
    bool hasActiveBooster() const;

    // Its GUI: the pause menu, the HUD, the meta-game layers.
    TableFlowScreens& getScreens() const { return *m_screens; }
    FRTable* getHost() const { return m_host; }
    FRTable* getSecondHost() const { return m_secondHost; }
    int getGameType() const { return m_gameType; }
    int getMusicWave() const { return m_musicWave; }
    const TableInfo& getTableInfo() const { return m_tableInfo; }
    const Qv::Config& getTableConfig() const { return m_tableConfig; }
    bool isInitialized() const { return m_initialized; }
    bool isPostInitialized() const { return m_postInitialized; }
    // Sets this table's dot-matrix objects and data aside (once): a table
    // that replaces it is being made.
    void retireDotMatrixStore();
    // The worker of split play was started and not joined yet.
    bool isWorkerRunning() const { return m_workerStarted; }

    // Set by the start-game process before loading; owned (deleted with the
    // hosts at destroy).
    void setMetaGame(cZoruzozMetaGame* metaGame) { m_metaGame = metaGame; }
    // The seed of the table's random generators, in place of the uptime
    // clock's (before loading): a game played by the same keys at the same
    // frames then runs the same way every time.
    void fixRandomSeed(Qv::u32 seed)
    {
        m_seedFixed = true;
        m_fixedSeed = seed;
    }
    cZoruzozMetaGame* getMetaGame() const { return m_metaGame; }
    // False: an invalid meta game sends the player back to the main menu.
    bool m_keepOnInvalidMetaGame = false;

    // The achievement warning is shown at most once per run of the program.
    static bool s_achievementWarningShown;

    // The running game's state stored when the table guide opened over it
    // (null when none); leaving the table then loses that game.
    // The buffer is the table logic's, as its stored state is written.
    DataBuffer* GetTGSaveData() const { return m_TGSaveData.Get(); }
    RCOReference<DataBuffer> m_TGSaveData;
    // The table guide runs over the game.
    bool m_tableGuideRunning = false;

    // The menus' questions about the running game (the GUI asks them through
    // the flow object it was made for).
    int GetRunningGameType() const { return m_gameType; }
    bool HasActiveBooster() const { return hasActiveBooster(); }
    bool HasPlayTable() const;
    bool IsGameInProgress() const;
    bool HasTableGuideState() const { return GetTGSaveData() != nullptr; }
    bool IsInitialsEntryOpen() const;
    long long GetRunningGameScore() const;
    long long GetRunningBallScore() const;
    const cCompetitionStat* GetRunningCompetitionStat() const;
    // What the pause menus do to the running table.
    int GetRunningTableID() const { return m_tableInfo.contextId; }
    void ResetRunningBoosters() { ResetBoosters(); }
    void RestartRunningGame() { Restart(); }
    void OpenRunningOperatorMenu();
    void RunningTableGuideStart();
    void RunningTableGuidePage(int page);
    void RunningTableGuideFinish();
    // While the guide runs the table plays on behind the pause menu (its
    // pages, drawn into the guide's window).
    void SetTableGuideRunning(bool running)
    {
        m_tableGuideRunning = running;
        m_screens->setTableBehind(running);
    }
    bool IsTableGuideRunning() const { return m_tableGuideRunning; }
    void HoldTableGuideState(DataBuffer* buffer) { m_TGSaveData = RCOReference<DataBuffer>(buffer); }
    void SetRunningArmSensitivity(float sensitivity);
    sViewportDefinition* GetRunningViewport();
    bool StoreRunningState(DataBufferIOHandler& out);
    bool RestoreRunningState(DataBufferIOHandler& in);
    const TableInfo* GetRunningTableInfo() const { return &m_tableInfo; }
    FRTableAudits* GetRunningAudits()
    {
        if (!m_host)
            return nullptr;
        m_audits.SetTable(m_host);
        return &m_audits;
    }

    // The two booster flags (bought for this game).
    bool m_booster[2] = {false, false};
    // Written by the start-game process.
    bool m_startFlag = false;

private:
    void drawTableScene(Qv::Graphics& graphics);
    // The paused table under the GUI: its kept picture (drawn once when the
    // pause begins), or the table drawn again when no picture can be kept.
    void drawPausedTable(Qv::Graphics& graphics);
    // The pause menu's picture of the table, drawn and kept now.
    void keepStillFrame(Qv::Graphics& graphics);
    // The render shows the pause menu's picture of the table.
    bool showsStillFrame() const;
    FRTable* makeHost(int gameType, FRTable* master);
    void frame(float dt);
    void physicsThread();
    void stopWorker();
    void music();
    void startSession();
    void loadStrings();
    void installBallTracker(FRTable& host);
    void showAchievementWarning();
    void rereadGlow();

    void setAsideDamaged();

    TableInfo m_tableInfo;
    Qv::String m_loadStop;
    Qv::String m_loadStopFile;
    // The table from outside was refused for its logic.
    bool m_logicRefused = false;
    Qv::String m_modelName;
    Qv::String m_scoreModelName;
    int m_gameType = 0;
    bool m_seedFixed = false;
    Qv::u32 m_fixedSeed = 0;
    FRTable* m_host = nullptr;
    FRTable* m_secondHost = nullptr;
    cZoruzozMetaGame* m_metaGame = nullptr;
    Qv::Config m_tableConfig;
    // The table's own music ("music.xma"; -1 without one), its voice, and
    // the voices of the music the scene chose: current, previous, oldest.
    int m_musicWave = -1;
    SfxInstance m_defaultVoice;
    SfxInstance m_musicVoices[3];
    std::unique_ptr<TableFlowScreens> m_screens;
    TableStillFrame m_stillFrame;
    // The dot-matrix objects and dot data of this table, set aside when a
    // table that replaces it starts loading its own (which then fill the
    // stores afresh); given back when this table goes.
    BlockObstackAllocator m_retiredAllocator;
    DotMatrixImageRepository m_retiredImages;
    bool m_dotMatrixRetired = false;
    FRTableAudits m_audits;
    // The friends' scores of the table's leaderboard and of leaderboard 1.
    Qv::SharedPointer<Qv::VSharedObject> m_friendsLeaderboard[2];
    // Set on the loader thread; the main thread may look while it waits.
    std::atomic<bool> m_initialized{false};
    bool m_postInitialized = false;
    Qv::SimpleSyncEvent m_startStep;
    Qv::SimpleSyncEvent m_stepDone;
    Qv::SimpleSyncEvent m_loadingFinished;
    Qv::Thread m_worker;
    bool m_workerStarted = false;
    bool m_stopWorker = false;
    float m_secondStepTime = 0.0f;
    float m_secondTimeScale = 1.0f;
    bool m_secondResult = false;
    PlayTable::FrameDecision m_secondDecision;
    bool m_secondTablePaused = true;
};

// True when the telemetry text lists the table id: pieces separated by ","
// that are signed 32-bit numbers; any other piece is passed over.
bool IsBallTrackerEnabled(const Qv::PureString& list, int tableId);
// The same over the server's "BT_BallTrackinEnabled2" parameter.
bool IsBallTrackerEnabled(int tableId);
