/*
 * Supplies the zero state of the base holder, the reader that turns a holder's state into a
 * signal, and a stopwatch on engine time. The reader asks through the virtual GetState, so a
 * derived holder answers for itself. The stopwatch only stores its start time; the elapsed time is
 * worked out at each reading.
 */
#include "CFrond/Common/Nodes/StateHolder.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"

Qv::s32 StateHolder::GetState()
{
    return 0;
}

float StateHolder::GetStateF()
{
    return 0.0f;
}

FR_NODE_BEGIN(StateHolder, "StateHolder")
FR_NODE_END()

void StateGetter::OngetState()
{
    if (!stateHolder)
        return;
    const Qv::s64 state = stateHolder->GetState();
    EmitSignal(s_state, state);
}

FR_NODE_BEGIN(StateGetter, "StateGetter")
    FR_PROP(stateHolder, FRObjectPVPStateHolder, nullptr, 2);
    FR_SLOT("getState", OngetState);
    FR_SIGNAL(s_state, "state", "Qv::s64");
FR_NODE_END()

void Stopper::Onstart()
{
    // Paused is left as it is, so a frozen reading above 0 still hides the new start.
    StartTime = m_Engine->GetTime();
}

void Stopper::OngetTime()
{
    float time = 0.0f;
    if (Paused > 0.0f)
        time = Paused;
    else if (StartTime > 0.0f)
        time = m_Engine->GetTime() - StartTime;
    EmitSignal(s_time, time);
}

void Stopper::Initialize()
{
    StartTime = 0.0f;
}

void Stopper::Reset()
{
    Paused = 0.0f;
    StartTime = 0.0f;
}

FR_NODE_BEGIN(Stopper, "Stopper")
    FR_PROP(StartTime, FRFloatPVP, 0.0f, 3).Versions(44, FRTargetDesc::kAllVersions);
    FR_PROP(Paused, FRFloatPVP, 0.0f, 3);
    FR_SLOT("start", Onstart);
    FR_SLOT("getTime", OngetTime);
    FR_SIGNAL(s_time, "time", "float");
FR_NODE_END()
