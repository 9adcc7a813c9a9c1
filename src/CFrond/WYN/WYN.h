#pragma once
// The table host's side of the table logic: the application's host interface
// (WYNInterface) and the score curve of a game (GameStatistics).
#include "CFrond/Common/FRInterface.h"
#include "base/qvtypes.h"

class DataBufferIOHandler;

// The application's FRInterface, created once at start-up
// (FRInterface::CreateInterface<WYNInterface>()). Texts come from the
// running table's string tables: the device language's first, then the
// English one, then the key itself, so a missing key shows as its own name.
// Sections are not used.
class WYNInterface : public FRInterface {
public:
    // The control method of the controller's active record.
    int GetControlMethod() override;
    // True when the device language is one of the five EFIGS languages.
    bool IsLocalizationEnabled() override;
    bool IsFreeViewEnabled() override { return true; }
    // english set: GetEngString. Otherwise an empty key gives an empty text,
    // a key of the table string table its text, any other key GetEngString.
    FRUcs2 GetString(const Qv::PureString& section, const Qv::PureString& key, bool english) override;
    // The key as UTF-8 (up to 1024 bytes, cut at a character boundary), then
    // as GetString.
    FRUcs2 GetStringU16(const Qv::PureString& section, const Qv::PureUcs2& key, bool english) override;
    // An empty key gives an empty text, a key of the English table string
    // table its text, any other key the key itself.
    FRUcs2 GetEngString(const Qv::PureString& section, const Qv::PureString& key) override;
    FRUcs2 GetEngStringU16(const Qv::PureString& section, const Qv::PureUcs2& key) override;
    void OnPlayerChange(int) override {}

    // The UTF-8 buffer of the UCS-2 lookups.
    static constexpr Qv::s32 keyBufferSize = 1024;
};

// The score of a game over time: up to 200 samples, each the score total at
// the last award that fell into its interval of sampleWidth seconds. When the
// curve is full the samples are halved and the width doubles. It travels
// with the stored table state.
class GameStatistics {
public:
    enum { kMaxSamples = 200 };
    // Stored states before this version carry no statistics.
    enum { kFirstVersion = 23 };

    GameStatistics() { Reset(); }

    // Score 0, time 0, width 1, no samples.
    void Reset();
    // Adds the points and records the total at the time (seconds of play); a
    // negative or non-finite time counts as 0.
    void AddScore(double time, Qv::u64 points);

    // u64 score, f32 time (raw), u32 width, u8 count, then the samples.
    void Save(DataBufferIOHandler& out) const;
    // Reset, then (version 23 on) the fields of Save. A count above 200
    // keeps 200 samples and skips the rest; a width of 0 reads as 1.
    void Load(DataBufferIOHandler& in, int version);

    Qv::u64 score;
    double time;
    Qv::u32 sampleWidth;
    Qv::u64 samples[kMaxSamples];
    int count;

private:
    // Halves the samples and doubles the width.
    void Compact();
};

// ---------------------------------------------------------------------------
// FRTable: the host of one table's logic. It is the table's logic engine,
// extended with what a table needs around the graph: it owns the table
// scene (PlayTable), chooses and parses the table's logic file, finds the
// well-known logic objects, initialises engine, physics and display in a
// fixed order, runs the logic step of every frame (queues 5, 7, 6, 4, 0, 2,
// 3 with the host's own steps between them) and serves the logic objects
// (balls, legal state, nudge, game begin and end, operator-menu hooks...).
//
// Table data never stops the program: without a logic file the graph is
// empty, and a well-known object the file lacks is skipped wherever it
// would be used (one log line when the host looks for it).

#include <cfloat>
#include <memory>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRHash.h"
#include "CFrond/Common/FRPermanentStorage.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/PhysicsDescriptors.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/Tweaks.h"
#include "CFrond/WYN/WYNController.h"
#include "base/qvstring.h"

class PlayTable;
class TableInfo;
class FRBall;
class BallRegistrationList;
class BallManager;
class CameraManager;
class NudgeManager;
class StickBarrier;
class OperatorMenu;
class SettingsHandler;
class ScoreBoard;
class DebugKeysBase;
class BallTrackerInterface;
class Porszivo;

// WYNMultiplayerMode: -1 split screen, 0 single, 1 online, 2-4 hot seat.
typedef int WYNMultiplayerMode;
// WYNLegalState: 0 valid < 1 slow motion used < 2 non-factory settings.
typedef int WYNLegalState;

// The state of one on-screen button kind.
struct OSBState {
    bool visible = false;
    bool enabled = false;
    int position = 0;
    Qv::String texture;
    Qv::String disabledTexture;
};

// The application's on-screen buttons, registered with the host interface
// as "OSBInterface" while the in-game HUD exists.
class OSBInterface : public FRComponentInterface {
public:
    static const char* StaticComponentInterfaceType() { return "OSBInterface"; }
    FRStr GetComponentInterfaceType() override { return FRStr::Ref(StaticComponentInterfaceType()); }
    // The state of one button kind changed.
    virtual void SetOSBComponentState(FREngine* engine, int component, const OSBState& state) = 0;
};

// Told of every camera request the table's logic makes of its host, as a
// text ("fixed <node> <now>", "ball <n> <five nodes> <now>", "sixaxis <five
// nodes>", "pip <node>", "pip off"); the tests' record.
class CameraCallListener {
public:
    virtual ~CameraCallListener();
    virtual void CameraCall(const Qv::PureString& call) = 0;
};

struct HighScoreEntry {
    Qv::Ucs2 name;
    Qv::s64 score = 0;
    bool flag = false;
};

class FRTable : public FREngine,
                public TableFactoryInterface,
                public ElementHost,
                public ControllerHost,
                public DotMatrixHost,
                public TableSoundHost {
public:
    enum { kSaveVersion = 44, kMaxBalls = 32, kOSBCount = 8 };

    // The table mode and player count of the multiplayer mode; parses the
    // logic file. A negative table version takes the catalogue's.
    FRTable(TableInfo* info, WYNMultiplayerMode mode, const WYNTweaks& tweaks, int logicVersion, int debugVersion,
            int tableVersion);
    ~FRTable() override;

    // --- life

    void Shutdown() override;
    FRStr GetID() override;
    void Reset() override;
    void AddToLoadRepository(Qv::PureString model, Qv::PureString score) override;
    void Initialize() override;
    void PostInitialize() override {}
    void PreProcess(float dt) override;
    using FREngine::PostProcess;
    // The frame after the scene's step; running: the physics ran.
    virtual void PostProcess(float dt, bool running);
    // The player's controls reach the logic before the physics of the
    // step that follows (called by the scene only when that step runs, dt
    // already scaled): the controller interfaces of queue 5 run here
    // instead of in the logic step, so that a flipper key taken before a
    // step moves its flipper in that step. Nothing while the operator menu
    // is open (the logic step gives it the frame as before).
    void ProcessInput(float dt);
    // PreProcess, the scene's frame (with ProcessInput before its physics),
    // PostProcess.
    void Process(float dt) override;
    bool CheckUserFlag(const FRStr& flag) override;
    void Dump() override;
    void Start();
    void Restart();
    void SoftReset();

    // The logic step (dt already scaled).
    void ProcessCoreFR(float dt);

    // --- the logic file

    // The first existing logic folder: P/FR/version, C/FR/version (version
    // 1 and above), P/FR, C/FR; empty for none.
    Qv::String GetFRDir();
    // "skeleton.bfr", "skeleton.dbfr" or "skeleton_00.py" in it; empty for
    // none.
    Qv::String GetFRFileName();
    // Parses the file (".py" as text, anything else binary); false (and a
    // log line) when it cannot be opened or read.
    bool Parse(const Qv::PureString& path);

    // --- platform answers

    int GetPlatform() const override;
    Qv::PureString GetPlatformName() const;
    int GetVersion() const { return 8; }
    // The display language ("lang_GER" and the like) from the host's texts.
    FRStr GetDMLanguage();

    // --- services (WYNServices.cpp)

    // Indices 0-31: a negative index takes the lowest free slot; an index
    // above 31 (or no free slot) registers nothing and logs.
    void RegisterBall(FRBall* ball);
    // Empties the ball's slot.
    void UnregisterBall(FRBall* ball);
    FRBall* GetBall(int index) const;
    // A display event's points through the score board (with the million
    // word), at the model's space of that name.
    void AddEventScore(Qv::s64 points, const Qv::PureString& space) override;
    // The positioned sounds' queue (see Sound.h).
    int GetDPSStackSize() const { return m_PositionedSounds.GetDPSStackSize(); }
    DPSEntry GetNextDPS() { return m_PositionedSounds.GetNextDPS(); }
    void PushDPS(const DPSEntry& entry) { m_PositionedSounds.PushDPS(entry); }
    // --- TableSoundHost: music requests go to the scene.
    void ChangeMusic(Sfx wave) override;
    PositionedSoundState& GetPositionedSoundState() override { return m_PositionedSounds; }
    void RegisterDebugKey(DebugKeysBase* key, const FRStr& name, FRTarget* owner);
    void CreateDebugKey(DebugKeysBase* key, const Qv::PureString& name);
    void SetBallTracker(BallTrackerInterface* tracker);
    // Collects the redirectors, orders them by priority and initialises
    // them (once, after the engine's initialisation).
    void InitPorszivo();
    // The frame's redirector pass: the enabled ones in order until one
    // claims a ball.
    void ProcessPorszivos();
    void SetFixedCameraMode(const Qv::PureString& name, bool now);
    // The five names: the cameras of the motion-driven view.
    void SetSixaxisCameraMode(const Qv::PureString* names);
    void SetSingleBallCameraMode(int ball, const Qv::PureString* names, bool now);
    // The picture-in-picture view at the node, or off.
    void SetPipCamera(const Qv::PureString& name);
    void SetPipOff();
    bool UseCameraControl() { return false; }
    void Nudge(float x, float y);
    // The flipper threshold (the pressure-limit number) of every controller
    // interface that handles a flipper.
    void SetArmSensitivity(float sensitivity);
    void SetArcadeFXs(Qv::u32 flags);
    void HandleArcadeFXsChanges();
    void SetMultiDotmatrixColor(int colour);
    // Stores the state of the button kind (0 to 7) and hands it to the
    // application's "OSBInterface" when one is registered.
    void SetOSBState(int component, bool visible, bool enabled, int position, const FRStr& texture,
                     const FRStr& disabledTexture);
    void SetOperatorMenuMode(int mode);
    void SetOperatorMenuSize(int size);
    void SetOperatorMenuPosition(int position);
    bool IsOperatorMenuMode() const;
    void OpenOperatorMenu();
    void StartOpMenu();
    bool IsFactorySettings() const;
    // The statistics list of the settings handler: its count (0 without a
    // handler), an entry's localised name and its value text since the last
    // audit reset (allTime 0) or all-time; empty texts past the count.
    int GetStatsNum() const;
    FRUcs2 GetStatName(int index);
    FRUcs2 GetStatValue(int index, int allTime);
    void OperatorMenuFactorySettingsWarning();
    void SetLegalState(WYNLegalState state);
    void ModifyLegalState(WYNLegalState state);
    WYNLegalState GetLegalState() const { return legalState; }
    void GetHighScores();
    void AddLocalHighScore(const Qv::PureUcs2& name, Qv::s64 score, bool flag);
    void GameBegin();
    void GameEnd(Qv::u64 score, Qv::u64 bestOneMinute, Qv::u64 scoreSpeed, int unused);
    void HotseatGameEnd(int players, Qv::u64 s1, Qv::u64 s2, Qv::u64 s3, Qv::u64 s4);
    void SetNBalls(int balls);
    void SetScorePS3(Qv::u64 score);
    // Starts the purchase of an extra ball through the application's
    // "BuyExtraBallInterface" when it exists and is enabled (true); the
    // frame then polls it.
    bool BuyExtraBall();
    bool IsGameOver() const;
    Qv::s64 GetScore() const;
    bool IsActive() const;
    bool IsOperatorMenuOpen() const;
    // --- stored table state and permanent storage (StoredState.cpp)

    // Writes the table's state at the handler's position (the schema hash
    // first when asked), at save version 44. False, and the buffer not
    // marked filled, when any part did not fit: the state is never written
    // with a field left out. The scene's own state has no size limit of its
    // own.
    bool GetStoredState(DataBufferIOHandler& out, bool withHash);
    // Reads a state written with the same hash flag. The whole state is
    // checked before anything changes (version at most 44, the schema hash
    // from version 36 when read with a hash, the graphics version's 8 bits,
    // the scene's block, the players' section, the statistics); a state that
    // fails, or whose player logic state cannot be loaded, is refused (false)
    // and the host is as before. Fields missing at the end read as 0.
    bool SetStoredState(DataBufferIOHandler& in, bool withHash);
    // The three reading steps. LoadHeader checks the header (false: nothing
    // changed) and then resets the host; LoadTableLogicState is false when
    // the players' section was refused.
    bool LoadHeader(DataBufferIOHandler& in, bool withHash);
    void LoadPhysicsState(DataBufferIOHandler& in);
    bool LoadTableLogicState(DataBufferIOHandler& in);
    // Writes the permanent storage into the profile's buffer of this table
    // and marks the profile for saving. A table without a profile node, or a
    // blob that does not fit, keeps the profile's previous buffer.
    void CommitPermanent();
    // Loads the permanent storage from the profile's buffer when it holds a
    // complete one; otherwise the storage keeps its defaults.
    void LoadPermanent();
    // The table guide: a reset with the ball manager running, then the
    // how-to-play object's "start"; its "page" with the page; the display's
    // dots cleared, then its "finish". Nothing is fired without a
    // how-to-play object.
    void HowToPlayStart();
    void HowToPlayPage(int page);
    void HowToPlayFinish();

    // --- ElementHost, ControllerHost
    //
    // The elements find the host through the engine, so the host is their
    // ElementHost; the scene (itself a table's element host) does the work:
    // the add forms, node lookups, the physics scene and the players are
    // the scene's. The host keeps the logic's ball slots and the
    // animation-end list (the scene reports the players that stopped, the
    // host tells the mechanics waiting on them), and gives the time scale
    // of slow motion.

    using ElementHost::add;
    bool add(const Qv::PureString& node, Physics::RigidBody& body) override;
    bool add(const Qv::PureString& node, Physics::ResponsiveRigidBody& body) override;
    bool add(const Qv::PureString& node, Physics::ProcessableRigidBody& body) override;
    bool add(const Qv::PureString& node, Physics::Effector& body) override;
    bool add(const Qv::PureString& node, Physics::PointMagnet& magnet) override;
    bool add(const Qv::PureString& node, Physics::Sensor& sensor) override;
    bool add(const Qv::PureString& node, Physics::WireSensor& sensor) override;
    bool add(const Qv::PureString& node, Light1& lamp) override;
    void AddProcessable(Processable& object) override;
    Qv::Fp::Transformable* FindTransformable(const Qv::PureString& name) override;
    // The physics ball of the logic ball in the host's slot.
    Physics::Ball* GetRegisteredBall(int index) override;
    FRBall* GetLogicBall(int index) override { return GetBall(index); }
    BallManager* GetBallManager() override { return ballManager; }
    // The scene shows it.
    bool AddBigyo(Bigyo& gadget) override;
    Physics::Scene* GetScene() override;
    AnimationPlayer* AddAnimationPlayer(FRTarget& owner, const Qv::PureString& name) override;
    AnimationPlayer* AddAnimationBallPlayer(FRTarget& owner, const Qv::PureString& name, int ball) override;
    float GetTimeScale() override { return timeScale; }
    FRController* GetController() override { return controller; }

    template<class T>
    T* GetSingleton(const char* typeName)
    {
        return static_cast<T*>(GetTypeManager().GetSingleton(Qv::PureString(typeName)));
    }

    PlayTable* GetPlayTable() const { return scene; }
    // The challenge the application selected for this table: -1 (none)
    // from construction; nothing in the program selects one.
    Qv::s64 GetSelectedChallengeID() const { return m_SelectedChallengeID; }

    // --- fields

    TableInfo* tableInfo;
    int tableVersion;
    int instanceNumber;
    int tableMode;
    int playerCount;
    // Set once from the multiplayer mode like the table mode (a stored state
    // never changes it): audits are recorded only when it is neither -1 (the
    // split screen's second table) nor 1 (online).
    int auditMode;
    // Which value the audits show: false since the last reset, true all-time.
    bool auditView = false;
    float runTime = 0.0f;
    float timeScale = 1.0f;
    float interfaceTime = 0.0f;
    float lastGameStartTime = -FLT_MAX;
    bool firstStepDone = false;
    PlayTable* scene = nullptr;
    BallTrackerInterface* ballTracker = nullptr;
    // The ball redirectors, lowest priority first.
    Qv::DynamicArray<Porszivo*> porszivos;
    BallManager* ballManager = nullptr;
    CameraManager* cameraManager = nullptr;
    NudgeManager* nudgeManager = nullptr;
    StickBarrier* stickBarrier = nullptr;
    OperatorMenu* operatorMenu = nullptr;
    SettingsHandler* settingsHandler = nullptr;
    bool AuditsRecorded() const { return auditMode != -1 && auditMode != 1; }
    ScoreBoard* scoreBoard = nullptr;
    DotMatrix* dotMatrix = nullptr;
    FRTarget* howToPlay = nullptr;
    Qv::DynamicArray<HighScoreEntry> localHighScores;
    FRBall* balls[kMaxBalls] = {};
    // The logic balls waiting for their physics ball (kept by the host
    // while the table has no ball manager).
    std::unique_ptr<BallRegistrationList> ballRegistration;
    Qv::DynamicArray<DebugKeysBase*> debugKeys;
    FRController* controller = nullptr;
    int multiplayPenalty = 0;
    Qv::u32 inPlayBallMask = 0;
    float vibrationSpeedThreshold = 1.5f;
    bool hotseatSaveFlag = false;
    bool defaultColour = true;
    bool inputAccepted = false;
    // ProcessInput ran queue 5 in this frame; the logic step leaves it out.
    bool inputProcessed = false;
    bool debugPause = false;
    bool commitPending = false;
    WYNLegalState legalState = 0;
    Qv::u32 arcadeEffects = 0;
    Qv::u32 frameCounter = 0;
    bool godMode = false;
    OSBState osbStates[kOSBCount];
    bool extraBallPurchasePending = false;
    Qv::s64 pendingPopupAward = 0;
    Qv::Fp::Transformable* pendingPopupSpace = nullptr;
    WYNTweaks tweaks;
    GameStatistics statistics;
    // The table's permanent settings: operator settings, audits and the
    // camera choices (group "camera").
    PermanentStorage permanentStorage;
    // The kept blob of another layout has been reported (once per table).
    bool m_permanentKeptLogged = false;
    // The hash read with the last stored state.
    FRHash storedHash;
    CameraCallListener* cameraCalls = nullptr;
    // The dot-matrix palette last selected (-1 none).
    int dmdPalette = -1;
    // Set by the logic file's parse; false when it could not be read.
    bool logicLoaded = false;
    // The parse's messages (file, line and problem, one per line).
    Qv::String loadMessages;

    // Told the game type after a stored state was read (the player count
    // from two players on, else the table mode); the table flow object sets
    // it while it exists.
    static inline void (*s_gameTypeSink)(int gameType) = nullptr;

    // The number of hosts made so far in this process.
    static inline int s_instances = 0;
    // The slow-motion control of this frame (the input mapper's record).
    static bool SlowMotionHeld();

protected:
    // Never reached: every add form is the scene's, which takes the shapes
    // of its own model.
    Physics::Collidable* TakeCollidable(Qv::Fp::Transformable& node) override;

private:
    void LoadFRond();
    void FirstProcess();
    // A pending extra-ball purchase that finished: the ball manager gets the
    // extra ball, or prepares the game over when it was not bought (or the
    // offer went away).
    void PollExtraBallPurchase();
    void PreInitPhysics();
    void InitPhysics();
    // The first object of the class, or null and one log line.
    FRTarget* FindWellKnown(const char* typeName);
    void RaiseLegalState(WYNLegalState from, WYNLegalState to);
    // The checks of SetStoredState over the whole state; the position moves.
    bool CheckStoredState(DataBufferIOHandler& in, bool withHash);
    // The header's fields; false when they do not fit this table.
    bool ReadHeader(DataBufferIOHandler& in, bool withHash, FRHash& hash, int& version);

    PositionedSoundState m_PositionedSounds;
    DebugKeysBase* m_SoftResetKey = nullptr;
    Qv::s64 m_SelectedChallengeID = -1;
};
