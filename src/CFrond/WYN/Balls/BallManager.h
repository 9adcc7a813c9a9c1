#pragma once
// "BallManager": the game of one table for one to four players. It knows
// the number of players and whose turn it is, the balls each player has
// left and each player's score, and when the game is over; the table host
// finds it by its type and drives it (start, the frame, the extra-ball
// offer, the stored state), the table logic through its slots and signals.
//
// The road of a game: Start ("StartStartGameGame") -> "startGame" -> balls
// launched and played -> a drain calls "ballout" -> "startBallOutGame" (or
// "penalty" in a multiplay game) -> the logic's ball-out sequence ->
// "balloutFinished" -> the next frame moves on to the next ball or player,
// or prepares the game over after the last one -> the host's extra-ball
// offer -> "prepareGameOver" -> the logic's game-over sequence ->
// "gameOverPrepared" -> GameOver -> the host's game end.
//
// Hot seat (2 to 4 players): each player's logic state lives in a slot of
// its own; a change of player stores the leaving player's state and loads
// the next one's. A slot holds 262,144 bytes at first and doubles when a
// state does not fit, so a snapshot is never cut.
//
// Table data never stops the table: a missing launcher, score board or
// nudge manager is one log line, and what needs it is skipped.
#include <climits>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/WYN/Balls/BallRegistration.h"
#include "CFrond/WYN/DotMatrixLayer.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class BalloutBase;
class FRBall;
class FRTable;
class LauncherBase;
class ScoreBoard;
class ScoreDisplaySetup;

class BallManager : public ExtraBallHandler {
    FR_NODE(BallManager, ExtraBallHandler);

    enum { kMaxPlayers = 4, kSlotCapacity = 262144 };
    static constexpr int kNotCalculated = INT_MIN;

    // --- lifecycle

    // The ball-outs in priority order, the launcher, the score board and
    // the four player slots.
    void PreInitialize() override;
    // The default set-up becomes the active one.
    void PostInitialize() override;
    void PreSave() override;
    bool PostLoad() override;
    // In hot-seat saves only the extra-ball counters, "BalloutAt", the
    // cached playfield count and the active set-up belong to a player.
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    // The engine-wide reset: not running, no balls, no scores.
    void Reset() override;
    void AutoDump() override {}

    // --- what the table host calls

    // The table's reset: a new game can start.
    void InitialReset();
    void Start();
    void Process(float dt);
    void PrepareGameOver(bool offerExtraBall);
    void GameOver();
    void ExtraBallPurchased();
    // Writes the ball manager's section of the stored table state (the
    // current player's state first goes into its slot); false when the
    // player's state or the section did not fit.
    bool GetStoredState(DataBufferIOHandler& out);
    // Checks a section of the stored-state version without taking it: more
    // than four players, a current player not below max(players, 1), a
    // snapshot longer than the bytes left or one the engine's check refuses
    // (cut short, a reference to a missing or wrong-typed node) refuse it
    // (false, the position kept); otherwise the position moves past it. A
    // longer snapshot than its slot grows the slot. The engine's save version
    // must be the state's.
    bool CheckStoredState(DataBufferIOHandler& in, int version);
    // Reads a section: refused as CheckStoredState refuses it, before
    // anything changes; false also when the current player's logic state
    // could not be loaded.
    bool SetStoredState(DataBufferIOHandler& in, int version);

    // --- the turns

    // The engine's check of a player's logic state, read with the hot-seat
    // flag it was written with.
    bool CheckLogicState(const Qv::u8* bytes, Qv::u32 length, bool hotseat);

    void SelectPlayer(unsigned player);
    // False when the slot could not hold the state even after growing.
    bool StoreState(int player, bool hotseat);
    // False when the player's stored logic state could not be loaded.
    bool RestoreState(int player, bool hotseat);
    void SetDetailedScoreFeedback(bool on);

    // --- slots

    void Onballout(const Qv::s64& ball);
    void OnstartGame(const Qv::s64& players);
    void OndebugBallReset();
    void OnballoutFinished();
    void OnpenaltyFinished();
    void OnsetBallPerGame(const Qv::s64& balls);
    void OngameOverPrepared();
    void OnsetBallsContactCalculation(const bool& on);

    // --- counts and scores

    // True while running, after the first second, with some ball moving.
    bool IsActive();
    // Bit i: the ball at place i of the table's list is free on the table.
    Qv::u32 BallsInTable();
    int BallsInGame();
    int GetBallsLeftOnThePlayfield();
    Qv::u64 GetPlayerScore(unsigned player);
    Qv::u64 GetMaxScore();

    // --- score texts

    // Rebuilds the score texts on the layer; nothing without an active
    // set-up or a layer.
    void SetupTXT();
    void SetScoreDisplaySetup(ScoreDisplaySetup* const& setup);
    ScoreDisplaySetup** GetScoreDisplaySetup() { return &ScoreDisplaySetupRef; }
    void SetDMI(DMInterface* const& layer);
    DMInterface** GetDMI() { return &DMI; }

    // --- balls

    // A ball waits for its physics ball; every ball now due is registered.
    void AddBallToReorderList(FRBall* ball);
    // Registers the waiting balls in index order, without gaps.
    void RegisterBalls();

    // --- the host's older names

    Qv::s64 GetScore() { return static_cast<Qv::s64>(GetMaxScore()); }
    int BallsOnPlayfield() { return GetBallsLeftOnThePlayfield(); }
    LauncherBase* GetLauncher() { return launcher; }
    void FireReset() { EmitSignal(s_RESET); }
    void FireShutdown() { EmitSignal(s_shutdownSequenceInitiated); }
    // "hideBall" for the stuck-ball barrier's escaped ball.
    void EmitHideBall(Qv::s64 ball) { EmitSignal(s_hideBall, ball); }

    // --- properties, in their order

    int LegalState = 0;
    bool DotmatrixVisible = false;
    float BallCollisionNudgeLimit = 0.0f;
    int BallsLeft = 0;
    int Players = 0;
    int Player = 0;
    bool Run = false;
    bool Spec = false;
    int PlayerChange = 0;
    int ActualyCalculatedBallsLeftOnThePlayfiled = kNotCalculated;
    int BalloutAt = 0;
    ScoreDisplaySetup* ScoreDisplaySetupRef = nullptr;
    bool ballsContactCalculation = false;
    int dotmatrixDefaultPosition = 0;
    Qv::s64 noBalls = 3;
    DMInterface* DMI = nullptr;
    Qv::s64 replayValue = 0;
    ScoreDisplaySetup* DefaultScoreDisplaySetup = nullptr;

    // --- signals

    static inline int s_penalty = -1;
    static inline int s_startBallOutGame = -1;
    static inline int s_manualLaunchNeed = -1;
    static inline int s_gameOver = -1;
    static inline int s_StartStartGameGame = -1;
    static inline int s_networkWaitingMessage = -1;
    static inline int s_autoLaunchNeed = -1;
    static inline int s_hideBall = -1;
    static inline int s_ballsLeftOnThePlayfield = -1;
    static inline int s_playerSelected = -1;
    static inline int s_shutdownSequenceInitiated = -1;
    static inline int s_prepareGameOver = -1;
    static inline int s_RESET = -1;
    static inline int s_PIP_Config_Changed = -1;

    // --- run-time state

    // One player's stored logic state and score.
    struct PlayerSlot {
        RCOReference<DataBuffer> buffer;
        Qv::u32 length = 0;
        Qv::u64 score = 0;
    };
    enum { kMsgScoreSpeed, kMsgBestOneMinute, kMsgPoints, kMsgPlayers, kMsgBallsLeft, kMsgCount };

    PlayerSlot slots[kMaxPlayers];
    Qv::DynamicArray<BalloutBase*> ballouts;
    LauncherBase* launcher = nullptr;
    ScoreBoard* scoreBoard = nullptr;
    // The run-time messages, each null until made from its template.
    MsgBase* messages[kMsgCount] = {};
    FRPtr<MsgBase> messageStore[kMsgCount];
    // The number each frame text shows, while valid: a frame rewrites a
    // text only when its number changed.
    Qv::s64 shownNumbers[kMsgCount] = {};
    bool shownValid[kMsgCount] = {};
    bool initialContactCalculation = false;
    // The picture-in-picture mode last seen; -1: not tracked.
    int lastPipMode = -1;
    BallRegistrationList registration;

private:
    FRTable* Host() const;
    bool IsMultiplay() const;
    bool IsTilted() const;
    // The text of the key from the host interface (section: this object's
    // name); empty without one.
    FRUcs2 Text(const char* key) const;
    void SetMessageText(int which, const Qv::PureUcs2& text);
    // A run-time message of the template for a frame text (null when the
    // template makes none).
    MsgBase* MakeFrameMessage(int which, Message* source);
    // "%n %n" / "%n: %n" of a key's text and a number.
    void SetKeyNumberText(int which, const char* format, const char* key, Qv::s64 number);
    void SetPlayersText();
    void SetBallsText();
    void ScoreTextsOfFrame();
    // Whether the frame text must be rewritten for the number (and notes it).
    bool FrameTextDue(int which, Qv::s64 number);
    void EmitBallContacts();
    void EndOfTurn();
    void EnableTiltables(bool on);
    void DeactivateGameModes();
    void HideAllBalls();
    // Grows the slot to at least the capacity (doubling); false when the
    // size is beyond what a slot may hold.
    bool GrowSlot(PlayerSlot& slot, Qv::u64 capacity);
    Qv::s64 BoardScore() const;
};

FR_OBJECT_PVP(FRObjectPVPBallManager, BallManager, "BallManager");
