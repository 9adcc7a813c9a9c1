#pragma once
// Ball savers and the extra-ball counters.
//
// A ball saver gives a drained ball back while it is on. The launcher takes
// the table's one saver, runs its Process every frame and starts it once
// after a manual launch; the ball manager asks it to Save each drained ball.
// Its time runs on an inner timer, "<name>._SaveTimer", and every start's
// time passes through the game's ball-save override (scaled, or endless).
//
//  - "BallSaver" switches off as soon as its time is up.
//  - "BallSaverNG" first announces the end ("prepareOff", state 2, still
//    saving) and switches off when the logic answers "offReady"; a running
//    time is only ever extended.
//
// "ExtraBallHandler" counts the extra balls the player may still earn on
// this ball ("Limit") and those earned and not yet played ("Reached"); the
// ball manager derives from it.
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class Timer;
struct WYNBallSaveOverride;

// "BallSaverBase": the slots and signals every saver shares; it saves
// nothing itself.
class BallSaverBase : public FRTarget {
    FR_NODE(BallSaverBase, FRTarget);

    // Makes the inner timer.
    void PreInitialize() override;
    void Initialize() override;

    // The saver's operations, in their order.
    virtual void OnsaveBallOff();
    // Starts (time 0 or less: "defaultTime").
    virtual void SaveBall(float time);
    // Starts for a single save.
    virtual void SaveBallOnce(float time);
    virtual bool BallSaverIsOn();
    // Once per frame (by the launcher).
    virtual void Process(float dt);
    // A drained ball: true when it was saved.
    virtual bool Save();

    // The timer's time left (0 without a timer).
    float RemainingTime() const;

    // Slots.
    void OnsaveBall() { SaveBall(0.0f); }
    void OnsaveBallOnce() { SaveBallOnce(defaultTime); }
    void OnmanualLaunch() { SaveBallOnce(defaultTime); }
    void OnsetDefaultTime(const float& time) { defaultTime = time; }

    // Properties, in their order.
    bool Once = false;
    float defaultTime = 0.0f;

    // The inner timer; null when it could not be made (then the saver
    // never runs).
    Timer* timer = nullptr;

    static inline int s_on = -1;
    static inline int s_off = -1;
    static inline int s_ballSaved = -1;

protected:
    // The time of a start: the given time, or "defaultTime" for none, through
    // the game's ball-save override.
    float StartTime(float time) const;
    // The game's ball-save override (none without a table host).
    const WYNBallSaveOverride* Override() const;
    // Whether a "Once" saver switches off after its save.
    bool TurnsOffAfterSave() const;
    // The timer runs and its alarm is still ahead.
    bool TimeAhead() const;
    // Arms the timer with the time.
    void StartTimer(float time);
    // The timer fired in its last pass.
    bool TimerAlarmed() const;
};

// "BallSaver".
class BallSaver : public BallSaverBase {
    FR_NODE(BallSaver, BallSaverBase);

    void OnsaveBallOff() override;
    void SaveBall(float time) override;
    void SaveBallOnce(float time) override;
    bool BallSaverIsOn() override;
    void Process(float dt) override;
    bool Save() override;

    // Property (not used by the saver).
    bool Run = false;
};

// "BallSaverNG": state "Active" 0 off, 1 on, 2 switching off.
class BallSaverNG : public BallSaverBase {
    FR_NODE(BallSaverNG, BallSaverBase);

    enum { kOff = 0, kOn = 1, kSwitchingOff = 2 };

    void Initialize() override;
    void Reset() override;
    void OnsaveBallOff() override;
    void SaveBall(float time) override;
    void SaveBallOnce(float time) override;
    bool BallSaverIsOn() override;
    void Process(float dt) override;
    bool Save() override;

    // Slots.
    void OnsaveBall_time(const float& time) { SaveBall(time); }
    // The logic finished its switch-off announcement (state 2 only).
    void OnoffReady();

    // Property.
    int Active = kOff;

    static inline int s_prepareOff = -1;

private:
    // Re-arms the timer when the time is longer than what is left.
    void Extend(float time);
};

// "ExtraBallHandler".
class ExtraBallHandler : public FRTarget {
    FR_NODE(ExtraBallHandler, FRTarget);

    // The logic reports an extra ball reached: false when none may be
    // earned any more.
    bool ExtraReached();
    // A ball-out ended with an earned extra ball: it is played now.
    void UsingExtra();

    // Slot: the extra balls per ball, with the game's bonus (none when the
    // game disables extra balls).
    void OnsetExtraPerBall(const Qv::s64& perBall);

    // Properties, in their order.
    int Limit = 0;
    int Reached = 0;
    Qv::s64 ExtraPerBall = 2;

    static inline int s_extraBall = -1;
    static inline int s_shootAgain = -1;
};
