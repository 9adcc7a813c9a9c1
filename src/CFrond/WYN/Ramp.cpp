/*
 * Turns sensor entries into completed ramp shots, with one time slot per ball number. Onset
 * records the wanted state and attaches the ramp to its sensors, whose EnteredCB calls then stamp,
 * test or clear the slot of each ball in the mask. A slot holding kNoEntry has no pass pending.
 * Pause detaches without touching State, so Continue can hand that State back to Onset.
 */
#include "CFrond/WYN/Ramp.h"

#include <cfloat>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"

namespace {
// A ball with no pending pass.
constexpr float kNoEntry = -FLT_MAX;
} // namespace

void Ramp::Initialize()
{
    EnteredTimes.reserve(4);
    Reset();
    if (!IsUsable())
        LogElementProblem(*this, "\"head\" and \"tail\" must both be set; it does nothing");
}

void Ramp::Reset()
{
    State = false;
    for (float& time : EnteredTimes)
        time = kNoEntry;
    ResetProcess();
}

void Ramp::Attach(bool on)
{
    FRSensor* sensors[3] = {head, tail, off};
    for (FRSensor* sensor : sensors) {
        if (!sensor)
            continue;
        if (on)
            sensor->AddListener(this);
        else
            sensor->RemoveListener(this);
    }
}

void Ramp::Onset(const bool& on)
{
    if (!IsUsable())
        return;
    State = on;
    if (IsOwnerRunning())
        Attach(on);
}

void Ramp::OnsetOn()
{
    // Onset attaches only while the owner runs. Up to logic version 5 an idle mode's request
    // therefore just records State, and Continue acts on it later.
    if (IsOwnerRunning() || (m_Engine && m_Engine->GetLogicVersion() <= 5))
        Onset(true);
}

void Ramp::OnsetOff()
{
    if (IsOwnerRunning() || (m_Engine && m_Engine->GetLogicVersion() <= 5))
        Onset(false);
}

void Ramp::EnteredCB(FRSensor* sensor, int mask)
{
    if (!IsOwnerRunning() || !sensor)
        return;
    for (int i = 0; i < 32; ++i) {
        if ((static_cast<Qv::u32>(mask) & (1u << i)) == 0)
            continue;
        // Initialize reserves room but adds no slots, so the list grows to the ball number on
        // demand: with four slots, ball 5 adds two.
        while (EnteredTimes.getCount() <= i)
            EnteredTimes.add(kNoEntry);
        const float now = m_Engine ? m_Engine->GetTime() : 0.0f;
        float& entered = EnteredTimes[i];
        if (sensor == head) {
            entered = now;
        } else if (sensor == tail) {
            // With a threshold of 3, a head entry at 10.0 and a tail entry at 12.5 make a hit
            // (2.5). A tail entry at 13.0 does not, since the limit itself is excluded.
            if (entered != kNoEntry && now - entered < threshold) {
                // Cleared before the signals go out, so one pass through the head cannot score
                // twice.
                entered = kNoEntry;
                EmitSignal(s_hit);
                EmitSignal(s_hitWithBall, Qv::s64(i));
            }
        } else if (sensor == off) {
            entered = kNoEntry;
        }
    }
}

void Ramp::Deallocate(FRResource* resource)
{
    FRSensorInterfaceBase::Deallocate(resource);
    if (!m_Engine || m_Engine->GetLogicVersion() < 2 || !resource)
        return;
    FRTarget* node = resource->GetFRTarget();
    // The type test is what makes the cast valid; a released resource of another kind is ignored.
    if (node && node->IsInstanceOf("Sensor"))
        static_cast<FRSensor*>(node)->RemoveListener(this);
}

void Ramp::Pause(bool)
{
    if (IsUsable())
        Attach(false);
}

void Ramp::Continue()
{
    Onset(State);
}

FR_NODE_BEGIN(Ramp, "Ramp")
    FR_PROP(EnteredTimes, FRFloatArrayPVP, FRKeepDefault(), 3);
    FR_PROP(State, FRBoolPVP, false, 3);
    FR_PROP(head, FRSensorPVP, nullptr, 0);
    FR_PROP(tail, FRSensorPVP, nullptr, 0);
    FR_PROP(off, FRSensorPVP, nullptr, 0);
    FR_PROP(threshold, FRFloatPVP, 3.0f, 0);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
    FR_SLOT("Reset", OnReset);
    FR_SIGNAL(s_hit, "hit", "void");
    FR_SIGNAL(s_hitWithBall, "hitWithBall", "Qv::s64");
FR_NODE_END()
