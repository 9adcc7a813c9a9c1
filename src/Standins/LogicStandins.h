#pragma once
// Stand-ins of the table-logic objects the table host calls before their own
// classes exist: the well-known objects it finds once per table (camera and
// nudge managers, stuck-ball barrier, the operator menu's settings handler
// and adjustments). Each carries the logic-visible name and the properties
// and operations the host uses, does the least its callers need, and records
// every call (Standins::recordCall, "CameraManager::Start", ...), so
// tests can see the order of the host's steps. The real classes replace
// these one by one.
#include "CFrond/Common/FRTarget.h"
// The launcher is the real class; its users reach it through here.
#include "CFrond/WYN/Balls/Launcher.h"
#include "base/qvtypes.h"

class CameraManager : public FRTarget {
    FR_NODE(CameraManager, FRTarget);

    void ProcessBallMoving();
    void Start();
    // False stops the table for this frame.
    bool Process();

    bool processResult = true;
};

class NudgeManager : public FRTarget {
    FR_NODE(NudgeManager, FRTarget);

    void Nudge();
    void Process();
    void TiltActivated(bool silent);
    // Tilt counters cleared, every tiltable element of the table enabled.
    void FullReset();
    bool IsTilted() const { return tiltLimit >= 1 && Tilt >= tiltLimit; }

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

    using FRTarget::Reset;
    void ApplyAllSettings();
    void OnRestart();
    // Clears the audits since the last reset, or every audit.
    void Reset(bool all);
};

// Adjustments as the operator menu asks them whether they stand at their
// factory value; a FreeSetting never counts.
class Setting : public FRTarget {
    FR_NODE(Setting, FRTarget);

    virtual bool IsFactorySetting();

    bool factory = true;
};

class FreeSetting : public Setting {
    FR_NODE(FreeSetting, Setting);
};

class FRTable;

// The ball tracker's hooks; the dummy records nothing.
class BallTrackerInterface {
public:
    virtual ~BallTrackerInterface();
    virtual void Initialize(FRTable* host) = 0;
    virtual void Process() = 0;
    virtual void OnGameEnd() = 0;
    virtual void OnBallout(int) {}
    virtual void OnBallTeleported(int) {}
};

class DummyBallTracker : public BallTrackerInterface {
public:
    void Initialize(FRTable*) override {}
    void Process() override {}
    void OnGameEnd() override {}
};
