#pragma once
// Timer: the one-shot alarm clock of the table logic, on engine time.
//
// Armed with a delay ("setAlarmDelta" or OnsetAlarmDelta), a timer fires
// "alarm" in the first processing pass (queue 7) whose engine time is
// strictly later than the alarm time, and then calls Alarmed() on every node
// of its "Callbacks" list through the FRAlarmable interface. It can be
// paused, continued, cancelled and stretched; "Alarmed" stays true for the
// one pass after the firing, after which the timer goes idle.
//
// Other subsystems make inner timers through FREngine::AddObject (type
// "Timer", name "<owner>._Timer") and drive them through the public
// operations below. All arithmetic is single-precision float.
//
// A fresh timer that was never reset, armed, continued or cancelled holds
// the "PauseSave" default 0 and so reads as paused with nothing left; tables
// rely on this.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRTypes.h"
#include "base/dynamicarray.h"

class Timer;

// Nodes that want to hear from a timer when it fires implement this and list
// the interface in their descriptor (FR_INTERFACE(FRAlarmable)).
class FRAlarmable : public Interface<FRAlarmable> {
public:
    virtual void Alarmed(Timer* timer) = 0;
};

class Timer : public FRProcessableTarget<7> {
    FR_NODE(Timer, FRProcessableTarget<7>);

    Timer();

    // --- operations other subsystems call directly

    // Arms with a delay in seconds (0 becomes 0.00001; a negative delay fires
    // in the next pass). Re-arming moves the alarm.
    void OnsetAlarmDelta(const float& delay);
    // Keeps the time left and stops processing; nothing when already paused.
    void Onpause();
    // Re-arms with the time kept by a pause; nothing when not paused.
    void Oncont();
    // Idle, no signal.
    void Oncancel();
    // Fires exactly one of "pausedAlarm", "beforeAlarm" and "afterAlarm".
    void OnalarmStatus();
    // Seconds left: the paused time, the running time left, or 0.
    float Remaining();
    // Stretches a running timer's time left to (1 + factor) times itself;
    // nothing for a paused, idle or overdue timer or a factor not above 0.
    void MulRemainingTime(float factor);

    Qv::DynamicArray<FRTarget*>* GetCallbacks() { return &Callbacks; }
    float GetAlarmTime() const { return alarmTime; }
    bool IsAlarmed() const { return AlarmedFlag; }
    float GetPauseSave() const { return PauseSave; }

    // --- node lifecycle and processing

    void Initialize() override;
    void Reset() override;
    void PreSave() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;
    void Process(float dt) override;

    // Properties (the two processing states are the processable's fields).
    float RemainingSave = 0.0f;
    float PauseSave = -1.0f;
    bool AlarmedFlag = false;
    bool skipHotseat = false;
    Qv::DynamicArray<FRTarget*> Callbacks;

    static inline int s_alarm = -1;
    static inline int s_beforeAlarm = -1;
    static inline int s_pausedAlarm = -1;
    static inline int s_afterAlarm = -1;

private:
    void Arm(float delay);

    float alarmTime = 0.0f;
    // The list being called back, copied from Callbacks at each firing so
    // that handlers may change Callbacks; emptied, never freed.
    Qv::DynamicArray<FRTarget*> callbackSnapshot;
};
