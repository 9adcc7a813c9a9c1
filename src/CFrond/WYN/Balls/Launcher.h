#pragma once
// Launchers: the table's one object that brings new balls into play, and a
// small debugging aid that remembers the last launched ball.
//
// A launcher counts launch requests (at most 5), watches the ball house
// (the sensor over the trough where spare balls wait) and runs a hand-shake
// with the table logic: it asks for a ball (state 1), the logic brings one
// to the launch position and reports it prepared (state 2), the ball is
// shot by the game or by the player and the logic reports it launched
// (state 0, one request less). After a manual launch it starts the ball
// saver for one save; it also runs the saver's per-frame processing.
//
//   "LauncherBase"         the common base: requests, state, ball house
//   "PlungerLauncher"      a plunger lane
//   "PlungerLauncer_preNG" its older variant: the logic starts the saver
//   "Launcher"             a kicker that ejects the ball from its lane
//                          sensor and relaunches a ball rolling back in
//   "DebugLastLaunched"    the table's last launched ball, kept and told
//
// The operations of the base emit by position in the class's signal list:
// 0 asks for a ball (or shoots it), 1 reports the auto-launch state, 2 asks
// for an automatic launch, 3 for a manual one. On "PlungerLauncher" these
// are "prepareBall", "AutoLaunch", "autoLaunchNeed", "maunualLaunchNeed";
// "Launcher" has only three signals ("launch", "ballLaunchedManualy",
// "startBallCam"), so position 3 reaches nothing there.
//
// Table data never stops the table: a launcher without its ball house (or
// lane sensor) or a table without a ball saver logs one line at Initialize;
// the launcher then finds no ball there and the saver's part is skipped.
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class BallSaverBase;
class FRSensor;
class Timer;

class LauncherBase : public FRTarget {
    FR_NODE(LauncherBase, FRTarget);

    enum { kMaxLaunchRequests = 5 };
    // Signal positions of the base's emissions.
    enum { kPrepareSignal = 0, kAutoLaunchStateSignal = 1, kAutoLaunchNeedSignal = 2, kManualLaunchNeedSignal = 3 };
    // "LaunchSequenceInitiated".
    enum { kIdle = 0, kPreparing = 1, kPrepared = 2, kRollingBack = 3 };

    // Takes the table's ball saver (the derived launchers also reset their
    // hand-shake).
    void Initialize() override;
    // Balls inside the ball house; the base has none.
    virtual int BallsInHouse();
    // Once per frame, by the ball manager.
    virtual void Process(float dt);

    // One request more, at most five.
    void IncLaunchReq();
    // Emitted on the launcher by the ball manager's interface and the
    // stuck-ball barrier: an automatic (position 2) or manual (position 3)
    // launch is needed.
    void EmitAutoLaunchNeed() { EmitSignal(kAutoLaunchNeedSignal); }
    void EmitManualLaunchNeed() { EmitSignal(kManualLaunchNeedSignal); }
    // The table's ball saver, or null.
    BallSaverBase* GetBallSaver() const { return ballSaver; }
    // The ball manager's save of a drained ball through the saver the
    // launcher looked up (false without one).
    bool SaveBall();
    // The balls inside the ball house as a mask of ball indices (0 without
    // a house).
    Qv::u32 BallHouseMask() const;

    // Slots of the derived classes.
    void OnlaunchManual();
    void OnlaunchAuto();
    void OngetAutoLaunch();

    bool AutoLaunch = false;
    int launchReq = 0;
    int LaunchSequenceInitiated = kIdle;
    FRSensor* ballHouse = nullptr;

    // Cleared by the host's soft reset after it asked for a launch.
    bool holdFlag = false;

protected:
    // Requests, auto flag and state back to nothing; takes the ball saver
    // (a missing one logged).
    void InitializeLaunch();
    // One log line for a sensor reference the logic left empty.
    void ReportMissing(const FRSensor* sensor, const char* property);
    // The bits set in the sensor's inside mask (0 without a sensor).
    static int BallsInside(const FRSensor* sensor);
    // The saver's per-frame processing, and its start for one save with
    // its default time (nothing without a saver).
    void RunBallSaver(float dt);
    void StartBallSaverOnce();

    BallSaverBase* ballSaver = nullptr;
};

// "PlungerLauncher".
class PlungerLauncher : public LauncherBase {
    FR_NODE(PlungerLauncher, LauncherBase);

    void Initialize() override;
    int BallsInHouse() override;
    void Process(float dt) override;
    virtual void OnballLaunched();
    virtual void PostManualLaunch();

    void OnballPrepared();

    static inline int s_prepareBall = -1;
    static inline int s_AutoLaunch = -1;
    static inline int s_autoLaunchNeed = -1;
    static inline int s_maunualLaunchNeed = -1;
};

// "PlungerLauncer_preNG": the launch of a request only; the logic starts the
// saver on "startBallSaverAfterLaunch".
class PlungerLauncer_preNG : public PlungerLauncher {
    FR_NODE(PlungerLauncer_preNG, PlungerLauncher);

    void OnballLaunched() override;
    void PostManualLaunch() override;

    static inline int s_startBallSaverAfterLaunch = -1;
};

// "Launcher": works from its lane sensor, with a timer "<name>._Timer" for
// a ball that leaves the lane after the shot and may roll back.
class Launcher : public LauncherBase {
    FR_NODE(Launcher, LauncherBase);

    void Initialize() override;
    int BallsInHouse() override;
    void Process(float dt) override;

    void OnballPrepared();
    void OnlaunchButtonPressed();
    void OnballLaunched();

    Timer* GetTimer() const { return timer; }

    bool handleVisszaSzorulas = true;
    float launchTimeOut = 1.0f;
    FRSensor* ballin_sensor = nullptr;

    static inline int s_launch = -1;
    static inline int s_ballLaunchedManualy = -1;
    static inline int s_startBallCam = -1;

private:
    void StartTimer();
    void CancelTimer();

    Timer* timer = nullptr;
};

// "DebugLastLaunched": the last launched ball is one value per table,
// shared by every such object of the table (the first one keeps it).
class DebugLastLaunched : public FRTarget {
    FR_NODE(DebugLastLaunched, FRTarget);

    void Initialize() override;
    void PreSave() override;
    bool PostLoad() override;

    void Onget();
    void OnsetLast(const Qv::s64& ball);

    Qv::s64 Value = 0;

    static inline int s_ball = -1;

private:
    // The table's value (held by its first DebugLastLaunched object).
    int& Last();

    int last = 0;
};
