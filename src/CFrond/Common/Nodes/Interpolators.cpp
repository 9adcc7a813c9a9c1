/*
 * Moves a float towards a goal a little per frame and signals each change of position and the
 * arrival. Slots store a new goal or speed and then call Check, which switches processing on or
 * off; while it is on, Process takes one step per call and hands over to GoalReached once the rest
 * is within epsilon. InterpolatorNG works the same way but leaves distance and wrapping to a
 * metric instance built from its range, and adds a Mode that selects between seeking the goal,
 * counting up or down, and standing still. Speeds are per frame of 1/60 second.
 */
#include "CFrond/Common/Nodes/Interpolators.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"

namespace {

// The reach threshold of a check: epsilon scaled by 60 over the host's frame
// rate.
float frReachThreshold(float epsilon)
{
    // Without a host the rate is taken as 60. At 120 frames per second an epsilon of 0.001 gives
    // 0.0005, the same limit Process uses for a frame of that length.
    const float rate = FRInterface::m_Instance ? FRInterface::m_Instance->GetNominalFrameRate() : 60.0f;
    return epsilon * 60.0f / rate;
}

} // namespace

// ---------------------------------------------------------------------------
// Interpolator

FR_NODE_BEGIN(Interpolator, "Interpolator")
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(Position, FRFloatPVP, 0.0f, 3);
    FR_PROP(Goal, FRFloatPVP, 0.0f, 3);
    FR_PROP(LastDelta, FRFloatPVP, 0.0f, 3);
    FR_PROP(Delta, FRFloatPVP, 0.0f, 3);
    FR_PROP(skipHotSeat, FRBoolPVP, false, 2);
    FR_PROP(PositionVsHotseat_SmartWorkaround, FRBoolPVP, true, 2);
    FR_PROP(startingPosition, FRFloatPVP, 0.0f, 2);
    FR_PROP(epsilon, FRFloatPVP, 0.001f, 2);
    FR_PROP(startingDeltaPerFrame, FRFloatPVP, 0.0f, 2);
    FR_PROP(smoothStop, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("setPosition", OnsetPosition);
    FR_SLOT("setGoal", OnsetGoal);
    FR_SLOT("setMaxDeltaPerFrame", OnsetMaxDeltaPerFrame);
    FR_SIGNAL(s_position, "position", "float");
    FR_SIGNAL(s_goalReached, "goalReached", "void");
FR_NODE_END()

void Interpolator::Initialize()
{
    FRProcessableTarget<4>::Initialize();
    LastDelta = 0.0f;
    Position = Goal = startingPosition;
    Delta = startingDeltaPerFrame;
}

void Interpolator::Reset()
{
    LastDelta = 0.0f;
    Position = Goal = startingPosition;
    Delta = startingDeltaPerFrame;
}

bool Interpolator::PostLoad()
{
    // A hot-seat save may hold Goal alone, so Position can differ from it after a load; Check then
    // starts the movement.
    Check();
    return false;
}

bool Interpolator::IsPropertySerializable(const FRPropertyDesc& property)
{
    if (!property.IsSaved())
        return false;
    if (!IsHotseatSaveMode())
        return true;
    if (skipHotSeat)
        return false;
    // Goal alone is enough here, since PostLoad sets the node moving towards it.
    if (PositionVsHotseat_SmartWorkaround)
        return property.m_Name == "Goal";
    return true;
}

void Interpolator::Process(float dt)
{
    // Frame time in units of 1/60 second: a dt of 1/30 gives 2, so a Delta of 0.5 moves up to 1.0.
    const float f = dt * 60.0f;
    const float dist = std::fabs(Position - Goal);
    // Capping at the distance lets the last step land on Goal instead of passing it.
    float step = f * Delta < dist ? f * Delta : dist;
    if (step == 0.0f)
        return;
    if (Position > Goal)
        step = -step;
    if (smoothStop) {
        // Close to the goal the step is halved; farther away it is blended with 30 parts of the
        // previous step. From rest, a step of 3.1 becomes 0.1, so the movement also starts gently.
        if (Delta > dist)
            step = step * 0.5f;
        else
            step = (step + 30.0f * LastDelta) / 31.0f;
        // Kept with its sign, so after a change of direction the old motion fades out over several
        // frames.
        LastDelta = step;
    }
    Position = Position + step;
    EmitSignal(s_position, Position);
    // Goal and Position are read again here because a handler of the position signal may have
    // changed them.
    if (std::fabs(Position - Goal) <= f * epsilon)
        GoalReached();
}

void Interpolator::GoalReached()
{
    // Removes the remainder within epsilon, so listeners end on the exact goal value.
    if (Goal != Position) {
        Position = Goal;
        EmitSignal(s_position, Position);
    }
    LastDelta = 0.0f;
    // Must come before the signal: a handler of goalReached may set a new goal, and disabling
    // afterwards would stop the movement it has just started.
    DisableProcess();
    EmitSignal(s_goalReached);
}

void Interpolator::Check()
{
    const float threshold = frReachThreshold(epsilon);
    // While idle, a goal within the threshold starts nothing and fires no goalReached.
    if (m_ProcessEnabled) {
        if (Delta == 0.0f)
            DisableProcess();
        else if (std::fabs(Position - Goal) <= threshold)
            GoalReached();
    } else if (std::fabs(Position - Goal) > threshold) {
        EnableProcess();
    }
}

void Interpolator::OnsetPosition(const float& x)
{
    // Leaves processing alone: a new position does not by itself start a movement back to Goal.
    if (x != Position) {
        Position = x;
        EmitSignal(s_position, Position);
    }
}

void Interpolator::OnsetGoal(const float& x)
{
    Goal = x;
    Check();
}

void Interpolator::OnsetMaxDeltaPerFrame(const float& x)
{
    // Setting 0 makes Check stop a running movement.
    Delta = x;
    Check();
}

// ---------------------------------------------------------------------------
// InterpolatorNG

FR_NODE_BEGIN(InterpolatorNG, "InterpolatorNG")
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(Position, FRFloatPVP, 0.0f, 3);
    FR_PROP(Goal, FRFloatPVP, 0.0f, 3);
    FR_PROP(LastDelta, FRFloatPVP, 0.0f, 3);
    FR_PROP(Delta, FRFloatPVP, 0.0f, 3);
    FR_PROP(Mode, FRInt64PVP, 0, 3);
    FR_PROP(orig_range_min, FRFloatPVP, 0.0f, 3);
    FR_PROP(orig_range_max, FRFloatPVP, 0.0f, 3);
    FR_PROP(skipHotSeat, FRBoolPVP, false, 2);
    FR_PROP(PositionVsHotseat_SmartWorkaround, FRBoolPVP, true, 2);
    FR_PROP(startingPosition, FRFloatPVP, 0.0f, 2);
    FR_PROP(epsilon, FRFloatPVP, 0.001f, 2);
    FR_PROP(startingDeltaPerFrame, FRFloatPVP, 0.0f, 2);
    FR_PROP(smoothStop, FRBoolPVP, false, 2);
    FR_PROP(range_min, FRFloatPVP, 0.0f, 2);
    FR_PROP(range_max, FRFloatPVP, 1.0f, 2);
    FR_PROP_NAMED("Metric", m_Metric, FRMetricPVP, MetricList::GetValue(0), 0);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("setPosition", OnsetPosition);
    FR_SLOT("setPosition_and_check", OnsetPosition_and_check);
    FR_SLOT("setGoal", OnsetGoal);
    FR_SLOT("setMaxDeltaPerFrame", OnsetMaxDeltaPerFrame);
    FR_SLOT("manualControll", OnmanualControll);
    FR_SLOT("setMin", OnsetMin);
    FR_SLOT("setMax", OnsetMax);
    FR_SLOT("setLastDelta", OnsetLastDelta);
    FR_SLOT("countUp", OncountUp);
    FR_SLOT("countDown", OncountDown);
    FR_SIGNAL(s_position, "position", "float");
    FR_SIGNAL(s_goalReached, "goalReached", "void");
    FR_SIGNAL(s_goalAlreadySetted, "goalAlreadySetted", "void");
    FR_SIGNAL(s_goalAlreadyReached, "goalAlreadyReached", "void");
FR_NODE_END()

InterpolatorNG::~InterpolatorNG()
{
    metricInstance.Set(nullptr);
}

void InterpolatorNG::MakeMetricInstance()
{
    // Falls back to the first metric of the list when none is set.
    Metric* prototype = m_Metric ? m_Metric : MetricList::GetValue(0);
    const bool strict = m_Engine && m_Engine->GetTypeCheckLevel() > 2;
    metricInstance.Set(prototype->CreateInstance(range_min, range_max, strict));
}

void InterpolatorNG::Initialize()
{
    FRProcessableTarget<4>::Initialize();
    LastDelta = 0.0f;
    Position = Goal = startingPosition;
    Delta = startingDeltaPerFrame;
    // setMin and setMax overwrite the working range; these copies let Reset bring back the initial
    // one.
    orig_range_min = range_min;
    orig_range_max = range_max;
    MakeMetricInstance();
}

void InterpolatorNG::Reset()
{
    LastDelta = 0.0f;
    range_min = orig_range_min;
    range_max = orig_range_max;
    Delta = startingDeltaPerFrame;
    Position = Goal = startingPosition;
    // Comes after the range is restored, as the instance is built from range_min and range_max.
    MakeMetricInstance();
    Mode = kModeIdle;
}

bool InterpolatorNG::PostLoad()
{
    if (!metricInstance)
        MakeMetricInstance();
    // An instance that already existed still has the limits from before the load.
    metricInstance->Init(range_min, range_max);
    if (IsHotseatSaveMode() ? PositionVsHotseat_SmartWorkaround : (m_Engine && m_Engine->GetLogicVersion() < 6))
        Check();
    return false;
}

bool InterpolatorNG::IsPropertySerializable(const FRPropertyDesc& property)
{
    if (!property.IsSaved())
        return false;
    if (!IsHotseatSaveMode())
        return true;
    if (skipHotSeat)
        return false;
    // Mode has to go along with Goal, because Check seeks the goal only in kModeGoal.
    if (PositionVsHotseat_SmartWorkaround)
        return property.m_Name == "Goal" || property.m_Name == "Mode";
    return true;
}

void InterpolatorNG::Process(float dt)
{
    if (!metricInstance)
        return;
    // Counting ignores Goal and lets the metric normalize the result. With Delta 0.5 and a dt of
    // 1/30 the position changes by 1.0.
    if (Mode == kModeDown) {
        OnsetPosition(Position + (Delta * dt) * -60.0f);
        return;
    }
    if (Mode == kModeUp) {
        OnsetPosition(Position + (Delta * dt) * 60.0f);
        return;
    }
    if (Mode != kModeGoal)
        return;
    const float f = dt * 60.0f;
    const float d = metricInstance->Distance(Position, Goal);
    const float m = f * Delta;
    float step;
    // The distance is signed, negative when the position has to rise. With m = 2, a d of -5 gives
    // a step of 2, a d of 5 gives -2, and a d of 1 gives -1, right onto the goal.
    if (m < -d)
        step = m;
    else if (d > m)
        step = -m;
    else
        step = -d;
    if (step == 0.0f)
        return;
    if (smoothStop) {
        if (Delta > std::fabs(d))
            step = step * 0.5f;
        else
            step = (step + 30.0f * LastDelta) / 31.0f;
        LastDelta = step;
    }
    // Rounds to five decimals, so 0.123456 becomes 0.12346; LastDelta keeps the unrounded step.
    step = std::floor(step * 100000.0f + 0.5f) / 100000.0f;
    OnsetPosition(Position + step);
    if (metricInstance->Near(Position, Goal, f * epsilon))
        GoalReached();
}

void InterpolatorNG::GoalReached()
{
    if (Goal != Position) {
        Position = Goal;
        EmitSignal(s_position, Position);
    }
    LastDelta = 0.0f;
    // As in Interpolator, processing is off before the signal so that a handler can start a new
    // movement.
    DisableProcess();
    EmitSignal(s_goalReached);
}

void InterpolatorNG::Check()
{
    // Counting needs processing whatever the distance to Goal.
    if (Mode == kModeUp || Mode == kModeDown) {
        EnableProcess();
        return;
    }
    // Idle and manual modes leave processing as it is.
    if (Mode != kModeGoal || !metricInstance)
        return;
    const float threshold = frReachThreshold(epsilon);
    const float d = metricInstance->Distance(Position, Goal);
    if (m_ProcessEnabled) {
        if (Delta == 0.0f)
            DisableProcess();
        else if (std::fabs(d) <= threshold)
            GoalReached();
    } else if (std::fabs(d) > threshold) {
        EnableProcess();
    } else if (d != 0.0f) {
        // Unlike Interpolator, an idle node with a small remainder snaps to the goal and reports
        // it; at distance 0 it stays silent.
        GoalReached();
    }
}

void InterpolatorNG::OnsetPosition(const float& x)
{
    // Normalizing first means that a value the metric maps onto the current position sends no
    // signal.
    const float v = metricInstance ? metricInstance->Normalize(x) : x;
    if (v != Position) {
        Position = v;
        EmitSignal(s_position, Position);
    }
}

void InterpolatorNG::OnsetPosition_and_check(const float& x)
{
    if (x == Position)
        return;
    OnsetPosition(x);
    Check();
}

void InterpolatorNG::OnsetGoal(const float& x)
{
    const float g = metricInstance ? metricInstance->Normalize(x) : x;
    // Both signals can fire for one call, and they fire before Mode and Goal change. A handler
    // finds the old goal, and one it sets itself is overwritten below.
    if (g == Goal)
        EmitSignal(s_goalAlreadySetted);
    if (g == Position)
        EmitSignal(s_goalAlreadyReached);
    Mode = kModeGoal;
    Goal = g;
    Check();
}

void InterpolatorNG::OnsetMaxDeltaPerFrame(const float& x)
{
    Delta = x;
    Check();
}

void InterpolatorNG::OnmanualControll()
{
    DisableProcess();
    // In this mode Check returns early, so a new speed or range does not restart the movement.
    Mode = kModeManual;
}

void InterpolatorNG::RangeChanged()
{
    // The new limits must be in place before Position and Goal are normalized below. A changed
    // position is signalled, a changed goal is not.
    if (metricInstance)
        metricInstance->Init(range_min, range_max);
    const float position = Position;
    OnsetPosition(position);
    if (metricInstance)
        Goal = metricInstance->Normalize(Goal);
    Check();
}

void InterpolatorNG::OnsetMin(const float& x)
{
    range_min = x;
    RangeChanged();
}

void InterpolatorNG::OnsetMax(const float& x)
{
    range_max = x;
    RangeChanged();
}

void InterpolatorNG::OnsetLastDelta(const float& x)
{
    // Gives the speed the sign of the way to the goal: x when the position has to rise, otherwise
    // -x. The blending in Process then continues from it.
    const bool ahead = metricInstance && metricInstance->Distance(Position, Goal) < 0.0f;
    LastDelta = ahead ? x : -x;
}

void InterpolatorNG::OncountUp()
{
    // Process makes no goal test while counting, so it goes on until another slot changes the mode
    // or stops processing.
    EnableProcess();
    Mode = kModeUp;
}

void InterpolatorNG::OncountDown()
{
    EnableProcess();
    Mode = kModeDown;
}
