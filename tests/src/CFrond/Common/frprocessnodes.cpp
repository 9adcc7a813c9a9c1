/*
 * Implements and registers the nodes that drive the process queues and the save and load phases.
 * Workers append their name to a shared log on each Process call and may then switch other workers
 * on or off, which lets a queue change while it is being run. The countdown and tally nodes turn
 * frame time and slot calls into signals. Both logs live for the whole process and are handed out
 * by reference, so whoever compares their contents has to clear them first.
 */
#include "frprocessnodes.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRRefValueProviders.h"

namespace frproc {

std::vector<std::string>& processLog()
{
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string>& snapPhaseLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace {

// Picks the registered type name by queue number: N = 0 gives "TstWorkerA" and N = 8 gives
// "TstWorkerI". The table has kFRProcessableTypeCount rows, so N must stay below that count.
template<int N>
const char* workerTypeName()
{
    static const char names[kFRProcessableTypeCount][16] = {"TstWorkerA", "TstWorkerB", "TstWorkerC",
                                                            "TstWorkerD", "TstWorkerE", "TstWorkerF",
                                                            "TstWorkerG", "TstWorkerH", "TstWorkerI"};
    return names[N];
}

} // namespace

template<int N>
void TstWorker<N>::Process(float)
{
    ++processCount;
    processLog().push_back(std::string(this->GetName().GetText(), this->GetName().GetLength()));
    // The script is taken out of the member before any action runs, so each script runs once and a
    // new one set meanwhile is kept for the next Process.
    const std::vector<std::pair<char, std::string>> actions = std::move(script);
    script.clear();
    for (const auto& action : actions) {
        FRTarget* node = this->GetEngine()->FindObjectByShortID(action.second.c_str());
        // A name that finds no node and a node that is not processable both end as null here and
        // are skipped.
        auto* other = dynamic_cast<FRProcessableBase*>(node);
        if (!other)
            continue;
        if (action.first == '+')
            other->EnableProcess();
        else
            other->DisableProcess();
    }
}

FR_NODE_TEMPLATE_BEGIN((int N), TstWorker, (N), workerTypeName<N>())
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnEnable);
    FR_SLOT("disableProcess", OnDisable);
FR_NODE_END()
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (0))
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (1))
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (2))
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (3))
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (4))
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (5))
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (6))
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (7))
FR_NODE_TEMPLATE_INSTANCE(TstWorker, (8))

void TstCountdown::Initialize()
{
    // The base initialisation has to come first, as OnStart enables processing on top of it.
    FRProcessableTarget<7>::Initialize();
    if (m_ProcessEnabled)
        OnStart();
}

void TstCountdown::OnStart()
{
    Remaining = Period;
    EnableProcess();
}

// Refills the period like OnStart, but leaves the processing state to ResetProcess instead of
// enabling it.
void TstCountdown::Reset()
{
    Remaining = Period;
    ResetProcess();
}

void TstCountdown::Process(float dt)
{
    // With no positive period the countdown would expire on every frame, so it switches itself off
    // without a signal.
    if (Period <= 0.0f) {
        DisableProcess();
        return;
    }
    Remaining -= dt;
    if (Remaining <= 0.0f) {
        // Adding the period keeps the overshoot: with Period 1.0, Remaining 0.25 and dt 0.5, the
        // remainder goes to -0.25 and then to 0.75. One call fires at most once, even if dt spans
        // several periods.
        Remaining += Period;
        EmitSignal(s_expired);
    }
}

FR_NODE_BEGIN(TstCountdown, "TstCountdown")
    FR_PROP(Period, FRFloatPVP, 1.0f, 2);
    FR_PROP(Remaining, FRFloatPVP, 0.0f, 2);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 2);
    FR_SLOT("start", OnStart);
    FR_SLOT("stop", OnStop);
    FR_SIGNAL(s_expired, "expired", "void");
FR_NODE_END()

void TstTally::OnIncrement()
{
    ++Count;
    EmitSignal(s_count, Count);
    // The test is for equality, so counts beyond Target stay silent until Reset starts again from
    // 0. "count" goes out before "reached".
    if (Count == Target)
        EmitSignal(s_reached);
}

FR_NODE_BEGIN(TstTally, "TstTally")
    FR_PROP(Count, FRInt64PVP, 0, 2);
    FR_PROP(Target, FRInt64PVP, 5, 2);
    FR_SLOT("increment", OnIncrement);
    FR_SIGNAL(s_reached, "reached", "void");
    FR_SIGNAL(s_count, "count", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(TstSnapMix, "TstSnapMix")
    FR_PROP(Flag, FRBoolPVP, false, 2);
    FR_PROP(Small, FRIntPVP, 0, 2);
    FR_PROP(Big, FRInt64PVP, 0, 2);
    FR_PROP(Ratio, FRFloatPVP, 0.0f, 2);
    FR_PROP(Title, FRUcs2PVP, "", 2);
    FR_PROP(Tag, FRStringPVP, "", 2);
    FR_PROP(Link, FRObjectPVPFRTarget, nullptr, 2);
    FR_PROP(Numbers, FRInt64ArrayPVP, FRKeepDefault(), 2);
FR_NODE_END()

FR_NODE_BEGIN(TstNoSaved, "TstNoSaved")
    FR_PROP(Scratch, FRInt64PVP, 0, 1);
FR_NODE_END()

void TstSnapPhases::note(const char* phase)
{
    snapPhaseLog().push_back(std::string(GetName().GetText(), GetName().GetLength()) + ":" + phase);
}

FR_NODE_BEGIN(TstSnapPhases, "TstSnapPhases")
    FR_PROP(WantsPostPostLoad, FRBoolPVP, false, 0);
    // PreInitialize hands this value on as the post-post-load priority, so it must be set before
    // that phase; a later change has no effect until PreInitialize runs again.
    FR_PROP(Priority, FRInt64PVP, 0, 0);
    FR_PROP(Value, FRInt64PVP, 0, 2);
FR_NODE_END()

} // namespace frproc
