/*
 * Finds balls that left the playfield or lie still where they should not, and reports them as
 * escaped. Process runs the checks in order: balls leaving the aura sensor, balls inside legal
 * sensors, contacts with exempt bodies, then a stillness timer per ball. Initialize must come
 * first, as it collects the bodies and sensors Process reads. Timers, anchors and smoothed
 * positions share one index, the ball's slot, which is also its bit in every mask. Escape
 * announces the ball and, if allowed, has it hidden and a new launch requested.
 */
#include "CFrond/WYN/Balls/StickBarrier.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/WYN/Collider.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Sensor.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Physics/collider.h"
#include "Physics/flipper.h"
#include "Physics/sensor.h"
#include "base/format.h"
#include "base/qvstring.h"

namespace {

// A ball whose smoothed position moves more than this (squared metres)
// from its anchor has moved.
constexpr float kStillDistanceSquared = 1e-5f;

Qv::u32 InsideMask(const FRSensor* sensor)
{
    const Physics::SensorBase* physics = sensor ? sensor->GetPhysicsSensor() : nullptr;
    return physics ? physics->inside() : 0u;
}

bool Running(Timer& timer)
{
    return timer.GetProcessEnabledRef();
}

} // namespace

void StickBarrier::Initialize()
{
    legalMask = 0;
    // Emptied first, so a second initialisation does not list bodies or sensors twice. The timers
    // stay, and GrowTo adds just those still needed.
    exemptBodies.removeAll();
    legalSensors.removeAll();
    FRTarget* node = nullptr;
    for (auto it = m_Engine->GetTypeManager().GetIterator(Qv::PureString("Arm")); it.GetNext(node);) {
        if (Arm* body = static_cast<FRArm*>(node)->GetBody())
            exemptBodies.add(body);
    }
    for (auto it = m_Engine->GetTypeManager().GetIterator(Qv::PureString("Collider")); it.GetNext(node);) {
        const FRCollider* collider = static_cast<FRCollider*>(node);
        // A set flag exempts the collider: a ball touching it is not judged by the stillness
        // timer.
        if (collider->include_StickChecking && collider->GetBody())
            exemptBodies.add(collider->GetBody());
    }
    for (FRSensor* sensor : {LegalSensor_1, LegalSensor_2, LegalSensor_3, LegalSensor_4}) {
        if (sensor)
            legalSensors.add(sensor);
    }
    GrowTo(BallSlots());
}

ElementHost* StickBarrier::Host() const
{
    return ElementHost::Of(m_Engine);
}

Physics::Ball* StickBarrier::BallAt(int index) const
{
    ElementHost* host = Host();
    return host ? host->GetRegisteredBall(index) : nullptr;
}

int StickBarrier::BallSlots() const
{
    int slots = 0;
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        // The highest used slot plus one, not the number of balls: balls in slots 0 and 3 give 4,
        // and callers have to expect nulls between.
        if (BallAt(i))
            slots = i + 1;
    }
    return slots;
}

bool StickBarrier::Captured(int index) const
{
    ElementHost* host = Host();
    const FRBall* ball = host ? host->GetLogicBall(index) : nullptr;
    // Without a host or logic ball the answer is no, so the timer check still applies.
    return ball && ball->Captured;
}

void StickBarrier::GrowTo(int count)
{
    // The three arrays grow together and do not shrink here, so a slot keeps its timer when its
    // ball goes. A null timer is stored too, or later slots would shift.
    while (timers.getCount() < count) {
        const int ball = timers.getCount();
        Qv::String name;
        name.format(Qv::PureString("%n_BallStickTimer%n"), GetName().View(), ball);
        FRTarget* made = m_Engine->AddObject(Qv::PureString("Timer"), name, name, true);
        // A full engine makes no timer: that ball is never escaped by time.
        timers.add(made && made->IsInstanceOf(Qv::PureString("Timer")) ? static_cast<Timer*>(made) : nullptr);
        anchors.add(Qv::Vector3_float(0.0f, 0.0f, 0.0f));
        smoothed.add(Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    }
}

void StickBarrier::Process()
{
    const int n = BallSlots();
    GrowTo(n);

    const Physics::SensorBase* aura = Aura ? Aura->GetPhysicsSensor() : nullptr;
    // Leaving the aura is an escape at once, without any waiting; only active balls count.
    if (const Qv::u32 left = aura ? aura->leaved() : 0u) {
        for (int i = 0; i < n; ++i) {
            const Physics::Ball* ball = BallAt(i);
            if ((left & (1u << i)) && ball && ball->m_active)
                Escape(i, *ball);
        }
    }

    // Built anew each frame, so a ball that has left its legal sensor is judged again in the same
    // frame.
    legalMask = 0;
    for (const FRSensor* sensor : legalSensors) {
        const Qv::u32 inside = InsideMask(sensor);
        for (int i = 0; i < n; ++i) {
            if (!(inside & (1u << i)))
                continue;
            legalMask |= 1u << i;
            // An alarm time of 0 means that none is set. A legal ball loses its countdown here, so
            // it starts with the full time after leaving.
            if (timers[i] && timers[i]->GetAlarmTime() != 0.0f)
                timers[i]->Oncancel();
        }
    }

    // The physics balls looked up once, not once per contact.
    const Physics::Ball* physics[FRTable::kMaxBalls] = {};
    for (int i = 0; i < n; ++i)
        physics[i] = BallAt(i);
    Qv::u32 contactMask = 0;
    for (const Physics::RigidBodyBase* body : exemptBodies) {
        for (const Physics::Contact& contact : body->m_contacts) {
            for (int i = 0; i < n; ++i) {
                // Empty slots are skipped, so a contact without a ball cannot match a null entry.
                if (physics[i] && contact.ball == physics[i])
                    contactMask |= 1u << i;
            }
        }
    }

    for (int i = 0; i < n; ++i) {
        const Physics::Ball* ball = physics[i];
        if (!ball)
            continue;
        const Qv::Point3_float& p = ball->m_position;
        Qv::Vector3_float& s = smoothed[i];
        // Damps jitter: after a 0.01 m jump the smoothed point moves 0.003 m (squared 9e-6,
        // still), then 0.0051 m in all (2.6e-5, moved). The weights apply per frame, not per
        // second.
        s = Qv::Vector3_float(0.7f * s.x + 0.3f * p.x, 0.7f * s.y + 0.3f * p.y, 0.7f * s.z + 0.3f * p.z);
        const Qv::Vector3_float& a = anchors[i];
        const float dx = s.x - a.x, dy = s.y - a.y, dz = s.z - a.z;
        const bool moved = dx * dx + dy * dy + dz * dz > kStillDistanceSquared;
        const Qv::u32 bit = 1u << i;
        Timer* timer = timers[i];
        // Contact or capture only skips this block; unlike a legal sensor it does not cancel a
        // countdown already set.
        if (timer && !((legalMask | contactMask) & bit) && !Captured(i) && ball->m_active) {
            if (moved) {
                if (timer->GetAlarmTime() != 0.0f)
                    timer->Oncancel();
            } else if (timer->IsAlarmed()) {
                // Fired in this frame's timer pass (it stops in the next).
                Escape(i, *ball);
            } else if (!Running(*timer)) {
                // Starts only when no countdown runs; restarting it each frame would keep it from
                // ever ending. A ball still lying there after an alarm gets a new one.
                timer->OnsetAlarmDelta(stickTimeOut);
            }
        }
        // The anchor follows only after a real move, so slow drift adds up against a fixed point
        // and finally counts as movement. Exempt balls update it too.
        if (moved)
            anchors[i] = s;
    }
}

void StickBarrier::Escape(int slot, const Physics::Ball& ball)
{
    const Qv::Point3_float& p = ball.m_position;
    TelemetryHandler::Get()->ballSearch.Trigger(Qv::Vector3_float(p.x, p.y, p.z));
    // A registered ball's index is its slot.
    const Qv::s64 index = slot;
    // The signal goes out before the automatic handling, and also when that is off, so table logic
    // can deal with the ball itself.
    EmitSignal(s_Escaped, index);
    if (!autoEscapeHandle)
        return;
    ElementHost* host = Host();
    BallManager* manager = host ? host->GetBallManager() : nullptr;
    if (!manager)
        return;
    manager->EmitHideBall(index);
    // Without a launcher the ball is still hidden, but no launch is requested.
    if (LauncherBase* launcher = manager->GetLauncher())
        launcher->EmitAutoLaunchNeed();
}

void StickBarrier::OnresetBallStickTimer(const Qv::s64& ball)
{
    // Only the low 32 bits count, as 4294967297 gives slot 1; negative or too large slots are
    // ignored.
    const Qv::s64 index = Qv::s32(ball);
    if (index >= 0 && index < timers.getCount() && timers[Qv::s32(index)])
        timers[Qv::s32(index)]->Oncancel();
}

void StickBarrier::OnsetStickTimeout(const float& seconds)
{
    stickTimeOut = seconds;
    for (Timer* timer : timers) {
        // A pending countdown is given the whole new time, with nothing taken off for the seconds
        // already waited. Idle timers get it when Process next starts them.
        if (timer && (Running(*timer) || timer->IsAlarmed()))
            timer->OnsetAlarmDelta(seconds);
    }
}

// All sensors are optional. Process reads Aura every frame but takes the legal sensors from the
// list made in Initialize, so changing one later has no effect until that runs again.
FR_NODE_BEGIN(StickBarrier, "StickBarrier")
    FR_PROP(autoEscapeHandle, FRBoolPVP, true, 2);
    FR_PROP(stickTimeOut, FRFloatPVP, 7.0f, 2);
    FR_PROP(Aura, FRSensorPVP, nullptr, 2);
    FR_PROP(LegalSensor_1, FRSensorPVP, nullptr, 2);
    FR_PROP(LegalSensor_2, FRSensorPVP, nullptr, 2);
    FR_PROP(LegalSensor_3, FRSensorPVP, nullptr, 2);
    FR_PROP(LegalSensor_4, FRSensorPVP, nullptr, 2);
    FR_SLOT("resetBallStickTimer", OnresetBallStickTimer);
    FR_SLOT("setStickTimeout", OnsetStickTimeout);
    FR_SIGNAL(s_Escaped, "Escaped", "Qv::s64");
FR_NODE_END()
