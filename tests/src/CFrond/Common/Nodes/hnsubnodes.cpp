/*
 * Gives the test nodes their behaviour and registers their properties, slots and signals under the
 * names logic files use. Handlers send results through the signal indexes named in these tables,
 * while the alarm listener also writes to a list that outlives each engine.
 */
#include "hnsubnodes.h"

#include "CFrond/Common/FRDeclare.h"
#include "support/logic/logicengine.h"

namespace hntest {

std::vector<std::string>& alarmLog()
{
    static std::vector<std::string> log;
    return log;
}

void HnAlarmListener::Alarmed(Timer* timer)
{
    alarmLog().push_back(std::string(GetName().GetText()) + "<-" + timer->GetName().GetText());
    if (zztest::LogicProbe::log)
        zztest::LogicProbe::log->record(GetName().GetText(), "Alarmed", timer->GetName().GetText(),
                                        zztest::LogicProbe::frame);
    if (Rearm > 0.0f)
        timer->OnsetAlarmDelta(Rearm);
}

FR_NODE_BEGIN(HnAlarmListener, "HnAlarmListener")
    FR_PROP(Rearm, FRFloatPVP, 0.0f, 2);
    FR_INTERFACE(FRAlarmable);
FR_NODE_END()

FR_NODE_BEGIN(HnPlain, "HnPlain")
FR_NODE_END()

FR_NODE_BEGIN(HnState, "HnState")
    FR_PROP(Value, FRInt64PVP, 0, 2);
FR_NODE_END()

void HnTicker::Process(float)
{
    ++Count;
    // The first test keeps a Period of 0 from dividing by zero. Period 3 with Base 100 sends 103,
    // then 106.
    if (Period > 0 && Count % Period == 0)
        EmitSignal(s_tick, Qv::s64(Base + Count));
}

FR_NODE_BEGIN(HnTicker, "HnTicker")
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(Period, FRInt64PVP, 1, 2);
    FR_PROP(Base, FRInt64PVP, 0, 2);
    FR_PROP(Count, FRInt64PVP, 0, 2);
    FR_SIGNAL(s_tick, "tick", "Qv::s64");
FR_NODE_END()

void HnWorker::Onwork(const Qv::s64& value)
{
    Job = value;
    Left = Delay;
    EnableProcess();
}

void HnWorker::Process(float)
{
    // Delay 3 finishes in the third call, and a Delay of 1 or less in the first.
    if (--Left > 0)
        return;
    // Stops before sending, so that a receiver of "done" may start new work at once; the other
    // order would switch that job off.
    DisableProcess();
    EmitSignal(s_done, Qv::s64(Job * 10 + 1));
}

FR_NODE_BEGIN(HnWorker, "HnWorker")
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(Delay, FRInt64PVP, 1, 2);
    FR_PROP(Left, FRInt64PVP, 0, 2);
    FR_PROP(Job, FRInt64PVP, 0, 2);
    FR_SLOT("work", Onwork);
    FR_SIGNAL(s_done, "done", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(HnFan, "HnFan")
    FR_SLOT("in", Onin);
    FR_SLOT("ping", Onping);
    FR_SIGNAL(s_first, "first", "Qv::s64");
    FR_SIGNAL(s_second, "second", "Qv::s64");
    FR_SIGNAL(s_pinged, "pinged", "void");
FR_NODE_END()

} // namespace hntest
