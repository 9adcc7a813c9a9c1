#pragma once
// Stand-ins of the table-logic objects the table host calls before their own
// classes exist: the well-known objects it finds once per table (ball
// manager, camera and nudge managers, stuck-ball barrier,
// operator menu and its settings handler, the launcher). Each carries the
// logic-visible name and the properties and operations the host uses, does
// the least its callers need, and
// records every call (Standins::recordCall, "BallManager::Start", ...), so
// tests can see the order of the host's steps. The real classes replace
// these one by one.
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class LauncherBase : public FRTarget {
    FR_NODE(LauncherBase, FRTarget);

    // One more launch for the ball on the playfield (SoftReset).
    void RequestLaunch();

    bool AutoLaunch = false;
    int launchReq = 0;
    int LaunchSequenceInitiated = 0;
    bool holdFlag = false;
};

class BallManager : public FRTarget {
    FR_NODE(BallManager, FRTarget);

    void InitialReset();
    void Start();
    void Process(float dt);
    // The highest player score.
    Qv::s64 GetScore() const { return score; }
    // The player's score, 0 for a player outside 0 to 3.
    Qv::s64 GetPlayerScore(int player) const { return player >= 0 && player < 4 ? playerScores[player] : 0; }
    void SetDetailedScoreFeedback(bool on);
    bool IsActive() const { return active; }
    void ExtraBallPurchased();
    void PrepareGameOver(bool offer);
    // Balls on the playfield.
    int BallsOnPlayfield() const { return ballsOnPlayfield; }
    // Bit i set while ball i of the host's list is on the playfield.
    int BallsInTable() const { return ballsInTable; }
    LauncherBase* GetLauncher();
    void FireReset();
    void FireShutdown();

    bool Run = false;
    Qv::s64 score = 0;
    Qv::s64 playerScores[4] = {};
    bool active = true;
    int ballsOnPlayfield = 0;
    int ballsInTable = 0;

    static inline int s_RESET = -1;
    static inline int s_shutdownSequenceInitiated = -1;
};

class CameraManager : public FRTarget {
    FR_NODE(CameraManager, FRTarget);

    void ProcessBallMoving();
    // False stops the table for this frame.
    bool Process();

    bool processResult = true;
};

class NudgeManager : public FRTarget {
    FR_NODE(NudgeManager, FRTarget);

    void Nudge();
    void Process();
    void TiltActivated(bool silent);

    Qv::s64 Tilt = 0;
    Qv::s64 tiltLimit = 3;
    bool ControllerTiltActivated = false;
};

class StickBarrier : public FRTarget {
    FR_NODE(StickBarrier, FRTarget);

    void Process();
    // Back to its initial value (every table reset).
    void ResetToInitial();
    // The ball's stuck timer starts again.
    void OnresetBallStickTimer(Qv::s64 ball);
};

class SettingsHandler : public FRTarget {
    FR_NODE(SettingsHandler, FRTarget);

    void ApplyAllSettings();
    void OnRestart();
};

class OperatorMenu : public FRTarget {
    FR_NODE(OperatorMenu, FRTarget);

    void Process(float dt);
    bool IsOpen() const { return open; }
    void Open();
    void Close();
    bool IsFactorySettings() const { return factorySettings; }
    void SetForceFactory(bool force);

    bool open = false;
    bool factorySettings = true;
    // Games of this menu's table are not invalidated by its settings.
    bool exempt = false;
    bool forceFactory = false;
};

// A debug key of the table (its action on Press).
class DebugKeysBase {
public:
    virtual ~DebugKeysBase();
    virtual void Press() = 0;
};

class FRTable;

// The ball tracker's hooks; the dummy records nothing.
class BallTrackerInterface {
public:
    virtual ~BallTrackerInterface();
    virtual void Initialize(FRTable* host) = 0;
    virtual void Process() = 0;
    virtual void OnGameEnd() = 0;
    virtual void OnBallTeleported(int) {}
};

class DummyBallTracker : public BallTrackerInterface {
public:
    void Initialize(FRTable*) override {}
    void Process() override {}
    void OnGameEnd() override {}
};
