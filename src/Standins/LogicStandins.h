#pragma once
// Stand-ins of the table-logic objects the table host calls before their own
// classes exist: the well-known objects it finds once per table (the
// stuck-ball barrier, the operator menu's settings handler and
// adjustments). Each carries the logic-visible name and the properties
// and operations the host uses, does the least its callers need, and records
// every call (Standins::recordCall, "StickBarrier::Process", ...), so
// tests can see the order of the host's steps. The real classes replace
// these one by one.
#include "CFrond/Common/FRTarget.h"
// The launcher is the real class; its users reach it through here.
#include "CFrond/WYN/Balls/Launcher.h"
#include "base/qvtypes.h"

class StickBarrier : public FRTarget {
    FR_NODE(StickBarrier, FRTarget);

    void Process();
    // Back to its initial value (every table reset).
    void ResetToInitial();
    // The ball's stuck timer starts again.
    void OnresetBallStickTimer(Qv::s64 ball);
    // Bit i: ball i is inside one of the legal sensors.
    Qv::u32 GetLegalSensorMask() const { return legalSensorMask; }

    Qv::u32 legalSensorMask = 0;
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
    virtual void OnBallout(int) {}
    virtual void OnBallTeleported(int) {}
    // The camera manager's followed ball and view mode.
    virtual void OnActiveBallChanged(int) {}
    virtual void OnMultiballStarted() {}
    virtual void OnMultiballFinished(int) {}
};

class DummyBallTracker : public BallTrackerInterface {
public:
    void Initialize(FRTable*) override {}
    void Process() override {}
    void OnGameEnd() override {}
};
