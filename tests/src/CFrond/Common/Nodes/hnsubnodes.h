#pragma once
// Test-only node classes of the timer and subroutine tests. Type names start
// with "Hn" so they never meet real node types.
#include <string>
#include <vector>

#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "CFrond/Common/Nodes/Timer.h"

namespace hntest {

// Every Alarmed() call an HnAlarmListener received, as "listener<-timer".
std::vector<std::string>& alarmLog();

// Implements FRAlarmable; with "Rearm" above 0 it re-arms the timer that
// called it with that delay.
class HnAlarmListener : public FRTarget, public FRAlarmable {
    FR_NODE(HnAlarmListener, FRTarget);
    float Rearm = 0.0f;
    void Alarmed(Timer* timer) override;
};

// A node of another class (no FRAlarmable, no state).
class HnPlain : public FRTarget {
    FR_NODE(HnPlain, FRTarget);
};

// A state holder whose state is its "Value".
class HnState : public StateHolder {
    FR_NODE(HnState, StateHolder);
    Qv::s64 Value = 0;
    Qv::s32 GetState() override { return static_cast<Qv::s32>(Value); }
    float GetStateF() override { return static_cast<float>(Value); }
};

// Queue 0: fires "tick" with Base + its frame count in every frame whose
// count is a multiple of Period (counted from 1).
class HnTicker : public FRProcessableTarget<0> {
    FR_NODE(HnTicker, FRProcessableTarget<0>);
    Qv::s64 Period = 1;
    Qv::s64 Base = 0;
    Qv::s64 Count = 0;
    static inline int s_tick = -1;
    void Process(float dt) override;
    void Reset() override { ResetProcess(); }
};

// Queue 0: "work" (s64) starts a job of Delay frames; at its end "done"
// fires with value * 10 + 1. A second "work" while busy restarts the job.
class HnWorker : public FRProcessableTarget<0> {
    FR_NODE(HnWorker, FRProcessableTarget<0>);
    Qv::s64 Delay = 1;
    Qv::s64 Left = 0;
    Qv::s64 Job = 0;
    static inline int s_done = -1;
    void Onwork(const Qv::s64& value);
    void Process(float dt) override;
    void Reset() override { ResetProcess(); }
};

// "in" (s64) fires "first" and then "second" with the value; "ping" (void)
// fires "pinged".
class HnFan : public FRTarget {
    FR_NODE(HnFan, FRTarget);
    static inline int s_first = -1;
    static inline int s_second = -1;
    static inline int s_pinged = -1;
    void Onin(const Qv::s64& value)
    {
        EmitSignal(s_first, value);
        EmitSignal(s_second, value);
    }
    void Onping() { EmitSignal(s_pinged); }
};

} // namespace hntest
