#pragma once
// PlayTable: the table scene used for play. Each frame it decides whether
// the table runs, is held (a message box, the pause menu, the countdown
// after a pause) or is not stepped at all (a pause request), steps the
// scene's physics accordingly, and keeps the countdown digit, the played
// time and the sound pause. It reports game begin and end to the metric
// system, the game's event listeners and the game object, and records why a
// game became invalid for score lists.
//
// The frame is split into its decision, the logic's taking of the input,
// its physics step and its bookkeeping (decideFrame, takeInput, stepPhysics,
// finishFrame; process runs all four), so that the physics step alone can
// run elsewhere (the second table of split play on a worker) while the
// decisions and side effects stay on the main thread.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/OnlineConfig.h"
#include "Game/TOVGame.h"
#include "Process/PlatformLib/Process.h"
#include "table.h"
#include "table_pause_menu.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class FRTable;
class TableInfo;

class PlayTable : public Table {
public:
    enum { kCountdownFrames = 192 };

    // gameType: the table's (-1 split play, 0 single, 1 online, 2 to 4 hot
    // seat).
    explicit PlayTable(TableInfo* info, int gameType = 0);
    ~PlayTable() override;

    // The scene's initialize, then no game and no pending notice.
    void initialize();
    void reset(bool full) override;
    void restart() override;
    void shutdown();
    // After the scene's own state: game started (u8), game score (u64),
    // balls per game (s32), invalidation reason (s32), notice pending (u8),
    // buy-in enabled (u8), little-endian.
    void saveState(Qv::OutputStream& stream) override;
    // The same; a block cut short (in either part) or not fitting the
    // scene is refused (false) and changes nothing. A resumed game starts
    // behind the 192-frame countdown.
    bool loadState(Qv::InputStream& stream, int version) override;
    // Whether loadState would take the block (nothing changes).
    bool checkStoredState(Qv::InputStream& stream, int version);

    // What a frame does, decided before its physics step.
    struct FrameDecision {
        bool step = false;      // the scene is stepped
        bool hold = false;      // ... with the physics held
        bool countdown = false; // a countdown runs in this frame
        bool running = false;   // the running case (no pause of any kind)
        bool decrement = false; // the countdown moves on after the frame
    };
    FrameDecision decideFrame();
    // The player's HUD steps (the input's layout pair) move the profile's
    // layout type (0 to 4) and DMD size (0 to 3), wrapping, while the table
    // runs without a countdown and the operator menu is not shown.
    void stepHudLayout();
    // The scene's step alone (no shared state is touched): true when the
    // physics ran; tablePaused reports a held or unstepped table.
    bool stepPhysics(const FrameDecision& decision, float dt, float timeScale, bool& tablePaused);
    // On the main thread, between the decision and the physics step: when
    // the step will run the physics, the host's logic takes the player's
    // controls (FRTable::ProcessInput), so that they act in that step.
    void takeInput(const FrameDecision& decision, float dt, float timeScale);
    void finishFrame(const FrameDecision& decision, float dt, bool tablePaused);
    // The whole frame; true when the physics ran.
    bool process(float dt, float timeScale);

    void gameBegin_(bool newGame);
    void gameEnd(Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed, int legalState);
    // Players 2 to 4; another count logs and does nothing.
    void endHotseatGame(int players, Qv::u64 s1, Qv::u64 s2, Qv::u64 s3, Qv::u64 s4);
    void invalidateGame(int reason);
    bool isCameraViewChangeOk() const;
    void onPyTableRestart() { gameStarted = false; }
    void setNBalls(int balls) { ballsPerGame = balls; }
    // Every frame's score of the current player; the meta game's handle
    // hears it.
    void setScore(Qv::u64 score);
    int multiplayPenalty() const { return m_multiplayPenalty; }
    void updateBookings(FRTable*) {}
    // The profile's buffer of the table's operator settings (null when none,
    // also for a table without a catalogue context id).
    RCOReference<DataBuffer> permanentStorage() const;
    // Replaces that buffer; false (nothing stored) without a context id.
    bool setPermanentStorage(const RCOReference<DataBuffer>& buffer);
    // Whether the table has a node in the profile (a context id 0 to 127).
    bool hasProfileNode() const;
    void ActivateFactorySettingsWarningWindow();
    // Empties the profile's local high-score list of the table and fills it
    // with the table's default entries.
    void ResetLocalHighScore();
    // Awards the table's achievement of that index (recorded as
    // "PlayTable::achievementEarned <index>" until the achievement service
    // exists).
    void achievementEarned(int index);
    void onPlayerChange(int) {}
    // The game's goals and notice line, every 64th frame in single play
    // before the game is over, when the player allows the notices: the
    // counter follows the selected goal until the score reaches it. Once
    // the pause menu's notice window is ready and no extra-ball purchase
    // runs, a pending invalidation notice for reason 1 or 3 is shown; else,
    // with no goal selected, a goal passed is announced (kind 0 also fires
    // cBeatOwnHighscoreEvent) or the next goal set.
    void SetCompetitionInfo();
    // The handler's Reset (true) and the counter's.
    void resetCompetitions();
    Qv::s32 stateTailBytes() const override;
    // The factory warning's "OPERATOR_MENU" button: the host's operator menu.
    void OnOperatorMenuChosen();
    void SendMetricEvent(const Qv::PureString& a, const Qv::PureString& b);
    // A "MetricEventNG" object's event ("EventName") with its four
    // parameters; any other object sends nothing.
    void SendMetricEvent(FRTarget* object);
    // A parameter of type 0 or 3 gives an integer, 1 a float, 2 and 4 a
    // text; a missing parameter or another type the unknown value.
    OnlineConfigValue GetOnlineConfigValue(const Qv::PureString& name);

    // The text "low - high" after doubling high from the first step until
    // it reaches the value (it stops at the largest value).
    static Qv::String calculateMetricValue(Qv::s64 value, Qv::s64 low, Qv::s64 high);

    FRTable* host = nullptr;
    int m_multiplayPenalty = 0;
    bool primary = true;
    bool gameStarted = false;
    bool gameOver = false;
    Qv::s64 gameScore = 0;
    int ballsPerGame = 0;
    int countdown = -1;
    bool soundsPaused = false;
    int invalidationReason = -1;
    bool invalidationNoticePending = false;
    bool factoryWarningAllowed = true;
    bool factoryWarningDeferred = false;
    // The factory warning's box while it runs; the table lets it go with
    // itself, so that a late answer calls nothing.
    PlatformLib::PPtr<PlatformLib::Process> factoryWarning;
    Qv::s32 scoreThreshold = 2000000;
    float playedTime = 0.0f;
    bool pauseRequest = false;
    // The pause menu was up at the last frame decision; the pause key that
    // closed it is still held.
    bool pauseMenuWasActive = false;
    bool pauseKeyHeldOver = false;
    bool msgBoxSeen = false;
    bool avatarRequest = false;
    bool writeProfileAtShutdown = true;
    Qv::u64 scoreForMetaGame = 0;
    // The countdown digit (1 to 3, -1 hidden) and its scale.
    int countdownDigit = -1;
    float countdownScale = 0.51f;
    BuyInHandler* buyIn;
    // The flow object's offline record of the game's start (its start
    // flag), which the buy-in offer is told; none reads as false.
    const bool* offlineStart = nullptr;
    // Frames of every play table (the application's frame counter).
    static inline Qv::u32 s_frameCounter = 0;
};
