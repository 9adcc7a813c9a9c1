// The logic host's life and frame (FRTable, declared in WYN.h).
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/Flow/DelayedCall.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallRegistration.h"
#include "CFrond/WYN/Balls/Porszivo.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/DebugKeys.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNLight.h"
#include "device_query.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/WYNCamera.h"
#include "CFrond/WYN/Balls/BallTracker.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Balls/StickBarrier.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/memoryinputstream.h"
#include "base/wholefile.h"
#include "CFrond/WYN/Input/controller.h"
#include "play_table.h"
#include "table_info.h"

namespace {
// The keys the host's own texts use, requested once at initialisation.
const char* const kHostKeys[] = {"day",       "Million",          "Million_s",   "fps",
                                 "snd",       "wire",             "LAST RESET",  "pLayer",
                                 "ALL-TIME",  "Preforming factory", "adjustment value", "Saving new",
                                 "adjustment value", "(FAC.SETTING)"};

// Compares the last bytes of the text with the suffix. The length test must come first: without
// it, a text shorter than the suffix would give a pointer before the start of its own characters.
// Parse() picks the text parser this way, so "skeleton_00.py" matches ".py" and "skeleton.bfr"
// does not.
bool EndsWith(const Qv::PureString& text, const char* suffix)
{
    const Qv::PureString s(suffix);
    return text.length() >= s.length() &&
           Qv::PureString(text.chars() + text.length() - s.length(), s.length()) == s;
}

// The debug key "XXXXXX": one more ball when none is on the playfield.
void SoftResetOf(FRTable* host)
{
    // A plain function, because the debug key is given a function pointer and the host instead of
    // a member function.
    host->SoftReset();
}
} // namespace

bool FRTable::SlowMotionHeld()
{
    // The leading :: is needed, since the class has a member called controller that hides the
    // global input object. With no active node the answer is false.
    return ::controller.activeNode && ::controller.activeNode->slowMotion != 0;
}

// Splits the one mode value into several fields. Mode -1 gives tableMode -1 and no players, mode 1
// gives tableMode 1 and one player, and mode 3 gives tableMode 0 and three players. A negative
// version argument is replaced by the one in the table info, and stays negative when there is no
// info.
FRTable::FRTable(TableInfo* info, WYNMultiplayerMode mode, const WYNTweaks& tweaksIn, int logicVersion,
                 int debugVersion, int tableVersionIn)
    : FREngine(10000, logicVersion, debugVersion, Qv::PureString()),
      tableInfo(info),
      tableVersion(tableVersionIn < 0 && info ? info->version : tableVersionIn),
      instanceNumber(s_instances++),
      tableMode(mode == -1 ? -1 : mode == 1 ? 1 : 0),
      playerCount(mode == -1 ? 0 : mode >= 2 ? mode : 1),
      auditMode(tableMode),
      tweaks(tweaksIn)
{
    SetSaveVersion(kSaveVersion);
    ballRegistration = std::make_unique<BallRegistrationList>();
    // The scene is made before the logic is loaded, because other methods here,
    // AddToLoadRepository() among them, use it without a null test.
    scene = new PlayTable(info, mode);
    scene->host = this;
    m_Table = scene;
    controller = new FRController(this, Qv::Delegate<bool()>::create<&FRTable::UseCameraControl>(this));
    ballTracker = new DummyBallTracker();
    // tweaks is a copy of the caller's structure, so its back pointer must be set to this host.
    tweaks.table = this;
    tweaks.Dump();
    LoadFRond();
    m_SoftResetKey = new DebugKeyCallFunction(this, &SoftResetOf);
    CreateDebugKey(m_SoftResetKey, "XXXXXX");
}

// The host owns the controller, the ball tracker, the debug key and the scene. This runs the base
// class's Shutdown(), not FRTable::Shutdown(), so the CommitPermanent() call made there is not
// made here; a caller who wants it must run FRTable::Shutdown() first.
FRTable::~FRTable()
{
    delete controller;
    controller = nullptr;
    delete ballTracker;
    ballTracker = nullptr;
    // The logic objects hold bodies, players and sensors of the scene: they
    // go (with their geometry) before it.
    FREngine::Shutdown();
    // A request made since the last logic step would point at freed objects.
    GrouppedSampleInterface::ForgetEngine(this);
    delete m_SoftResetKey;
    delete scene;
    scene = nullptr;
    m_Table = nullptr;
}

// A missing file leaves the logic empty and a damaged one leaves what was read, and construction
// carries on either way. Code that runs later must therefore expect FindWellKnown() to return
// null.
void FRTable::LoadFRond()
{
    const Qv::String file = GetFRFileName();
    if (file.isEmpty()) {
        if (log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "the table has no logic file; its logic is empty");
    } else {
        logicLoaded = Parse(file);
    }
    // The display's one controller is the logic file's when it declares
    // one (its layers and fonts bind to it); a table without one gets ours.
    dotMatrix = DotMatrix::Of(this);
    if (!dotMatrix)
        dotMatrix = static_cast<DotMatrix*>(AddObject("DotMatrix", "DotMatrix", "DotMatrix", false));
}

// Collects candidate directories in order of preference and returns the first that lists without
// error and holds at least one entry. With a version of 1 or more, the versioned directories of
// both roots come before the unversioned ones; within each pair the platform root comes before the
// common one. The result is empty when nothing fits or there is no table info.
Qv::String FRTable::GetFRDir()
{
    if (!tableInfo)
        return Qv::String();
    const Qv::String roots[2] = {tableInfo->gameDataPathPlatform(), tableInfo->gameDataPathCommon()};
    Qv::DynamicArray<Qv::String> candidates;
    if (tableVersion >= 1) {
        for (const Qv::String& root : roots) {
            Qv::EmbeddedString<1024> path;
            path.format("%n/FR%n", root, Qv::PureString(""));
            Qv::EmbeddedString<1024> versioned;
            versioned.format("%n/%n", path.view(), Qv::fs32(tableVersion));
            candidates.add(Qv::String(versioned.view()));
        }
    }
    for (const Qv::String& root : roots) {
        Qv::EmbeddedString<1024> path;
        path.format("%n/FR", root);
        candidates.add(Qv::String(path.view()));
    }
    for (const Qv::String& candidate : candidates) {
        Qv::DynamicArray<Qv::String> entries;
        if (Qv::fileSystem->getFileList(candidate, entries, 2) == 0 && entries.getCount() > 0)
            return candidate;
    }
    return Qv::String();
}

Qv::String FRTable::GetFRFileName()
{
    const Qv::String dir = GetFRDir();
    if (dir.isEmpty())
        return Qv::String();
    // The order is the preference: the first name that exists wins, so the .py text is read only
    // when neither binary form is in the directory.
    const char* const names[] = {"%n/skeleton.bfr", "%n/skeleton.dbfr", "%n/skeleton_00.py"};
    for (const char* name : names) {
        Qv::EmbeddedString<1024> path;
        path.format(Qv::PureString(name), dir);
        if (Qv::fileSystem->exists(path))
            return Qv::String(path.view());
    }
    return Qv::String();
}

bool FRTable::Parse(const Qv::PureString& path)
{
    // The whole file first: a stored package member's stream is the
    // package's own and runs on into the members behind it.
    Qv::String bytes;
    if (!Qv::ereadWholeFile(*Qv::fileSystem, path, bytes)) {
        if (log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "cannot read the logic file \"%n\"; its logic is empty", path);
        return false;
    }
    Qv::MemoryInputStream stream(bytes.chars(), bytes.length());
    FRLoadReport report;
    report.SetSource(path);
    const bool ok = EndsWith(path, ".py") ? ParseTxt(stream, true, &report) : ParseBin(stream, true, &report);
    // The messages are kept for a successful parse too, since a file can load and still have
    // something to report.
    loadMessages = report.GetMessages();
    if (!ok && log_wyn.isLogging(Qv::LogWarning))
        log_wyn.log_(Qv::LogWarning, "the logic file \"%n\" is damaged; what was read stays", path);
    return ok;
}

void FRTable::AddToLoadRepository(Qv::PureString model, Qv::PureString score)
{
    if (dotMatrix)
        dotMatrix->SetDMD(&scene->m_dotMatrixDevice);
    FREngine::AddToLoadRepository(model, score);
    scene->addToLoadRepository(model, score);
}

int FRTable::GetPlatform() const
{
    return applePlatform ? 6 : 7;
}

Qv::PureString FRTable::GetPlatformName() const
{
    return applePlatform ? Qv::PureString("iphone_standalone") : Qv::PureString("ipad_standalone");
}

// Extends the engine's ID with the platform name in capitals and, in god mode, a suffix: an engine
// ID "X" becomes "X_IPHONE_STANDALONE_GOD". The result changes when godMode does, so it should not
// be cached across Reset(), which clears that flag.
FRStr FRTable::GetID()
{
    Qv::EmbeddedString<64> platform(GetPlatformName());
    for (int i = 0; i < platform.length(); ++i) {
        char& c = platform.buffer()[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    Qv::EmbeddedString<256> id;
    id.format("%n_%n%n", FREngine::GetID().View(), platform.view(), Qv::PureString(godMode ? "_GOD" : ""));
    FRStr result;
    result.Set(id.chars(), static_cast<unsigned>(id.length()));
    return result;
}

bool FRTable::CheckUserFlag(const FRStr& flag)
{
    if (flag.View() == Qv::PureString("HotseatSaveMode"))
        return hotseatSaveFlag;
    if (flag.View() == Qv::PureString("GodMode"))
        return godMode;
    return false;
}

// Callers static_cast the result without checking the type, so the name passed must belong to the
// class they cast to. A null result passes through the cast as null, and each caller has to test
// for it.
FRTarget* FRTable::FindWellKnown(const char* typeName)
{
    FRTarget* node = GetTypeManager().GetSingleton(Qv::PureString(typeName));
    if (!node && log_wyn.isLogging(Qv::LogWarning))
        log_wyn.log_(Qv::LogWarning, "the table's logic has no \"%n\"; what it would do is skipped",
                     Qv::PureString(typeName));
    return node;
}

// Only finds the descriptor and sets the parameters; InitPhysics() later copies the descriptor's
// values into the scene, so this must have run before it.
void FRTable::PreInitPhysics()
{
    m_PhysicsDescriptor = static_cast<TablePyhicsDescriptor*>(FindWellKnown("TablePyhicsDescriptor"));
    SetPhysicsParameters();
}

namespace {

// Below this a frame would take tens of thousands of physics steps.
constexpr float kShortestPhysicsSlice = 1e-4f;

// The descriptor's "PhysicsSlice" when it can step a frame: a value that is
// not a number, not positive or too short keeps the default, logged once.
float UsablePhysicsSlice(TablePyhicsDescriptor& d)
{
    const float slice = d.PhysicsSlice;
    // Written as two passing comparisons because both are false for a value that is not a number,
    // and the upper one also turns away infinity. A slice of 0.004 is kept, while 0.00005 is
    // replaced by the default.
    if (slice >= kShortestPhysicsSlice && slice <= FLT_MAX)
        return slice;
    const float fallback = Physics::defaultMaximumSubStep;
    Qv::EmbeddedString<256> text;
    text.format("\"PhysicsSlice\" %n is not a time of at least %n s; it keeps %n", slice,
                kShortestPhysicsSlice, fallback);
    LogElementProblem(d, text);
    return fallback;
}

} // namespace

// Without a descriptor the scene keeps the physics values it already has. Gravity is likewise left
// alone when the descriptor's text for it is empty.
void FRTable::InitPhysics()
{
    TablePyhicsDescriptor* d = m_PhysicsDescriptor;
    if (!d)
        return;
    if (!d->gravity.View().isEmpty())
        scene->setGravity(d->gravity.View());
    scene->m_physicsStep = UsablePhysicsSlice(*d);
    Physics::Scene& physics = scene->m_physicsScene;
    physics.m_snappingIterations = static_cast<Qv::s32>(static_cast<Qv::u32>(d->NSnappingIterations));
    physics.m_bluntIterations = static_cast<Qv::s32>(static_cast<Qv::u32>(d->NBluntIterations));
    physics.m_separationIterations = static_cast<Qv::s32>(static_cast<Qv::u32>(d->NSeparationIterations));
    // ProcessCoreFR() compares each ball's speed with this limit to decide whether the controller
    // vibrates.
    vibrationSpeedThreshold = d->BallCollisionNudgeLimit;
}

// Brings the host to the point where frames can run: it finds the logic's singletons, runs the
// engine's initialise passes, sets up the scene, loads the stored values and ends with a full
// Reset(). Several steps use the results of earlier ones, so they can't be moved freely.
void FRTable::Initialize()
{
    FRInterface* ui = FRInterface::m_Instance;
    if (ui) {
        for (const char* key : kHostKeys)
            ui->RegisterString(FREngine::GetID().View(), Qv::PureString(key));
    }
    stickBarrier = static_cast<StickBarrier*>(FindWellKnown("StickBarrier"));
    ballManager = static_cast<BallManager*>(FindWellKnown("BallManager"));
    cameraManager = static_cast<CameraManager*>(FindWellKnown("CameraManager"));
    nudgeManager = static_cast<NudgeManager*>(FindWellKnown("NudgeManager"));
    operatorMenu = static_cast<OperatorMenu*>(FindWellKnown("OperatorMenu"));
    scoreBoard = static_cast<ScoreBoard*>(FindWellKnown("ScoreBoard"));
    if (scoreBoard)
        scoreBoard->SetScoreThreshold(Qv::s64(scene->scoreThreshold));
    howToPlay = GetTypeManager().GetSingleton("HowToPlayInterface");
    timeScale = 1.0f;
    debugPause = false;
    PreInitPhysics();
    PlatformLib::ReportCall("FRTable::PreInitialize");
    FREngine::PreInitialize();
    FREngine::InitializeGeometry();
    FREngine::Initialize();
    // Looked up after the initialise pass: the operator menu creates the
    // handler there when the logic has none.
    settingsHandler = static_cast<SettingsHandler*>(FindWellKnown("SettingsHandler"));
    InitPorszivo();
    GetAllLightController().InitAllCtrl1();
    ballTracker->Initialize(this);
    if (dotMatrix) {
        auto it = GetTypeManager().GetIterator("DMInterfaceBase");
        FRTarget* layer = nullptr;
        while (it.GetNext(layer))
            dotMatrix->LinkInterface(static_cast<DMInterfaceBase*>(layer));
    }
    scene->initialize();
    scene->setFixedCameraMode("camera", true);
    controller->Initialize();
    // Loading comes before the handler is told about it, and both come before Reset(), which
    // applies the settings.
    LoadPermanent();
    if (settingsHandler)
        settingsHandler->OnStoredValuesLoaded();
    PlatformLib::ReportCall("FRTable::PostInitialize");
    FREngine::PostInitialize();
    InitPhysics();
    if (tableMode != 0)
        multiplayPenalty = scene->multiplayPenalty();
    // Must come before the Reset() below, because that is where the settings are applied.
    if ((tweaks.forceFactorySettings || tableMode == 1) && operatorMenu)
        operatorMenu->SetForceFactory();
    SetArcadeFXs(scene->arcadeFxFlags());
    scene->updateBookings(this);
    Reset();
    GetHighScores();
}

// Rebuilds the list from nothing, so a second call does not add the same objects twice. Sorting
// precedes the individual InitPorszivo() calls, and the sorted order is also the priority that
// ProcessPorszivos() follows.
void FRTable::InitPorszivo()
{
    porszivos.removeAll();
    auto it = GetTypeManager().GetIterator("Porszivo");
    FRTarget* node = nullptr;
    while (it.GetNext(node))
        porszivos.add(static_cast<Porszivo*>(node));
    Porszivo::Sort(porszivos);
    for (Porszivo* redirector : porszivos)
        redirector->InitPorszivo();
}

// The first enabled entry whose Process() returns true ends the pass. With three enabled entries
// where the second returns true, the third gets no turn in this frame.
void FRTable::ProcessPorszivos()
{
    for (Porszivo* redirector : porszivos) {
        if (redirector->processEnabled && redirector->Process())
            return;
    }
}

// Puts the host, the engine and the scene back to their starting state. The settings are applied
// after the engine's own reset, the scene follows the ball manager's InitialReset(), and
// FireReset() comes last, when the rest has been reset.
void FRTable::Reset()
{
    SetTime(0.0f);
    runTime = 0.0f;
    // The lowest finite float, so every real time compares as later than it.
    lastGameStartTime = -FLT_MAX;
    scene->preReset(true);
    godMode = false;
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->ResetTime();
    pendingPopupAward = 0;
    pendingPopupSpace = nullptr;
    DelayedCallBase::ResetDelayedCalls(this);
    commitPending = true;
    // Through the table: the GUI's operator-menu overlay goes with the mode.
    scene->setOperatorMenuMode(0, false);
    timeScale = 1.0f;
    legalState = 0;
    inPlayBallMask = 0;
    GetAllLightController().ResetAll();
    scene->m_dotMatrixDevice.clearPresentBuffer(0);
    if (stickBarrier)
        stickBarrier->ResetToInitial();
    defaultColour = true;
    SetMultiDotmatrixColor(scene->multiPlayerIndex(-1));
    FREngine::Reset();
    controller->Reset();
    if (settingsHandler)
        settingsHandler->ApplyAllSettings();
    m_PositionedSounds.Clear();
    if (ballManager)
        ballManager->InitialReset();
    scene->reset(false);
    CommitPermanent();
    tweaks.Reset();
    statistics.Reset();
    if (ballManager)
        ballManager->FireReset();
}

void FRTable::Start()
{
    Reset();
    if (ballManager)
        ballManager->Start();
    OperatorMenuFactorySettingsWarning();
}

// Does what Start() does, then closes the operator menu and tells the scene, the settings handler
// and the ball tracker that the old game is over.
void FRTable::Restart()
{
    Reset();
    if (ballManager)
        ballManager->Start();
    OperatorMenuFactorySettingsWarning();
    SetSaveVersion(kSaveVersion);
    if (operatorMenu)
        operatorMenu->Close();
    scene->restart();
    scene->onPyTableRestart();
    if (settingsHandler)
        settingsHandler->OnRestart();
    ballTracker->OnGameEnd();
}

// Asks the launcher for one more ball and lifts its hold. It does nothing while a ball is on the
// playfield, so it can't be used to add extra balls to a running one.
void FRTable::SoftReset()
{
    if (!ballManager || ballManager->BallsOnPlayfield() > 0)
        return;
    LauncherBase* launcher = GetSingleton<LauncherBase>("LauncherBase");
    if (!launcher)
        return;
    launcher->IncLaunchReq();
    launcher->holdFlag = false;
}

// Runs once, from the first PreProcess(). It starts the ball manager without a Reset(), because
// Initialize() has already made one.
void FRTable::FirstProcess()
{
    if (ballManager)
        ballManager->Start();
    GetAllLightController().InitAllCtrl2();
    OperatorMenuFactorySettingsWarning();
}

void FRTable::PreProcess(float dt)
{
    FREngine::PreProcess(dt * timeScale);
    if (!firstStepDone) {
        // Set before the call, so that FirstProcess() is not entered again if something it starts
        // leads back here.
        firstStepDone = true;
        FirstProcess();
    }
    // Both flags describe a single frame. inputAccepted lets ProcessCoreFR() nudge, and
    // inputProcessed tells it whether queue 5 has already run.
    inputAccepted = false;
    inputProcessed = false;
    if (scene->isCameraViewChangeOk()) {
        if (controller->Process())
            inputAccepted = !IsOperatorMenuOpen();
        // Written afresh from debugPause each time, so a hold set by the camera manager lasts only
        // while its Process() keeps returning false.
        scene->m_hold = debugPause;
        if (cameraManager && tableMode != -1 && !cameraManager->Process()) {
            scene->m_hold = true;
            controller->StopVibration();
        }
    } else {
        scene->m_hold = true;
        controller->StopVibration();
    }
}

// Lets queue 5 run ahead of the rest of the logic. It belongs between PreProcess(), which clears
// inputProcessed, and PostProcess(), where the flag keeps ProcessCoreFR() from running the queue
// twice.
void FRTable::ProcessInput(float dt)
{
    if (IsOperatorMenuOpen())
        return;
    ProcessQueue(5, dt);
    inputProcessed = true;
}

void FRTable::Process(float dt)
{
    PreProcess(dt);
    // The scene is stepped while the arguments are evaluated, so its result is known before any of
    // the logic in PostProcess() runs.
    PostProcess(dt, scene->process(dt, timeScale));
}

void FRTable::PostProcess(float dt, bool running)
{
    PollExtraBallPurchase();
    const int key = scene->m_debugKeyIndex;
    // An index below zero, past the end or at an empty entry is ignored. The keys work even while
    // the scene is not running.
    if (key >= 0 && key < debugKeys.getCount() && debugKeys[key])
        debugKeys[key]->Press();
    if (running) {
        ProcessPorszivos();
        commitPending = true;
        ProcessCoreFR(dt * timeScale);
        const bool operatorMenuClosed = !IsOperatorMenuOpen();
        const int menuMode = scene->m_operatorMenuMode;
        if (SlowMotionHeld() && tableMode == 0 && playerCount == 1 && operatorMenuClosed &&
            (menuMode == 0 || menuMode == 3)) {
            // The slower scale is set after this frame's logic has run, so it first takes effect
            // in the next frame.
            ModifyLegalState(1);
            timeScale = 0.1f;
        } else if (timeScale != 1.0f) {
            // Once slow motion is released, speed returns in steps of 0.02 per running frame. From
            // 0.1 back to 1.0 takes about 45 frames, and the clamp stops it going past 1.
            const float next = timeScale + 0.02f;
            timeScale = next >= 1.0f ? 1.0f : next;
        }
    } else if (commitPending) {
        // Only the first stopped frame after a running one commits; clearing the flag keeps a long
        // pause from storing the same data in every frame.
        CommitPermanent();
        commitPending = false;
    }
    tweaks.Process();
    ballTracker->Process();
}

// One logic step, made only for frames in which the scene ran. The queues run in the fixed order
// 5, 7, 6, 4, 0, 2, 3, with nudge, barrier and animation work between them, so moving a call
// changes what later queues see.
void FRTable::ProcessCoreFR(float dt)
{
    // dt is already scaled by the caller, so both clocks slow down with the game: at a scale of
    // 0.1 a frame of 1/60 s adds 1/600 s.
    AddTime(dt);
    runTime += dt;
    HandleArcadeFXsChanges();
    if (FRInterface::m_Instance)
        interfaceTime = FRInterface::m_Instance->GetTime();
    if (cameraManager)
        cameraManager->ProcessBallMoving();
    if (nudgeManager && inputAccepted)
        nudgeManager->Nudge();
    // An open operator menu takes the place of queue 5, so the table's input logic gets no turn
    // while the menu is shown.
    if (IsOperatorMenuOpen())
        operatorMenu->Process(dt);
    else if (!inputProcessed)
        ProcessQueue(5, dt);
    inputProcessed = false;
    ProcessQueue(7, dt);
    ProcessQueue(6, dt);
    if (nudgeManager)
        nudgeManager->Process();
    if (stickBarrier)
        stickBarrier->Process();
    for (FRBall* ball : balls) {
        if (ball && ball->GetSpeed() > vibrationSpeedThreshold)
            controller->SetRightVibration(dt, 0.05f);
    }
    // The mechanics waiting on the players that stopped in the scene's
    // animation step (the elements entered them in this host's list).
    NotifyAnimationEnds(scene->m_finishedPlayers.getItems(), scene->m_finishedPlayers.getCount());
    ProcessQueue(4, dt);
    ProcessQueue(0, dt);
    ProcessQueue(2, dt);
    ProcessQueue(3, dt);
    if (dotMatrix && !IsOperatorMenuOpen())
        dotMatrix->Process();
    DelayedCallBase::ProcessDelayedCalls(this);
    GrouppedSampleInterface::HandleGroups(this);
    DirectPositionedSoundBase::CheckStack(this);
    if (ballManager)
        ballManager->Process(dt);
    if (scoreBoard)
        scoreBoard->LaunchScore();
    ++frameCounter;
}

void FRTable::Shutdown()
{
    m_PositionedSounds.Clear();
    if (ballManager)
        ballManager->FireShutdown();
    // Comes after FireShutdown(), so changes the logic makes in answer to it are still part of
    // what is committed.
    CommitPermanent();
    DelayedCallBase::ResetDelayedCalls(this);
    GrouppedSampleInterface::ForgetEngine(this);
    scene->shutdown();
    FREngine::DestroyGeometry();
}

void FRTable::Dump()
{
    tweaks.Dump();
    if (dotMatrix)
        dotMatrix->Dump();
}
