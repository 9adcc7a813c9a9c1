/*
 * Passes one sensor's ball entries and leaves on to a game mode's logic as signals, answers that
 * logic's questions about the balls inside, and unpacks or compares ball masks. Onset, Pause,
 * Continue and Deallocate attach the interface to its sensor or detach it; while attached, the
 * sensor drives EnteredCB and LeftCB. State tells whether the interface is switched on, SavedState
 * which request Continue applies. The bag belongs to the sensor, so interfaces on the same sensor
 * take balls out of the same bag.
 */
#include <cfloat>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/Sensor.h"
#include "Physics/ball.h"

// ---------------------------------------------------------------------------
// The listener base

bool FRSensorInterfaceBase::IsOwnerRunning()
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no argument.
    return ::IsOwnerRunning(*this);
}

FR_NODE_BEGIN(FRSensorInterfaceBase, "FRSensorInterfaceBase")
    desc.m_BaseClassMark = 1;
FR_NODE_END()

// ---------------------------------------------------------------------------
// "SensorInterface"

namespace {

// Guards the shifts by a ball number: shifting a 32-bit value by a negative count or by 32 and
// more is undefined.
bool frIsBallNumber(Qv::s64 ball)
{
    return ball >= 0 && ball < 32;
}

// The mask must not be 0, or the loop would run past bit 31. For 0x0C it skips bits 0 and 1 and
// returns 2.
Qv::s64 frLowestBall(Qv::u32 mask)
{
    Qv::s64 i = 0;
    while ((mask & (1u << i)) == 0)
        ++i;
    return i;
}

} // namespace

void FRSensorInterface::Initialize()
{
    State = false;
    SavedState = false;
    if (!sensor)
        LogElementProblem(*this, "no \"sensor\" is set; it does nothing");
}

// SavedState is left alone, so a request recorded earlier can still be applied by Continue.
void FRSensorInterface::Reset()
{
    State = false;
    ResetProcess();
}

// One "entered" comes before the per-ball signals, which go in ascending order: mask 5 gives
// "entered", "enteredList" 0, "enteredList" 2. Onset calls this too, to report balls that were
// inside before the interface was switched on.
void FRSensorInterface::EnteredCB(FRSensor*, int mask)
{
    if (!IsOwnerRunning())
        return;
    EmitSignal(s_entered);
    for (Qv::s64 i = 0; i < 32; ++i)
        if (static_cast<Qv::u32>(mask) & (1u << i))
            EmitSignal(s_enteredList, i);
}

void FRSensorInterface::LeftCB(FRSensor* from, int mask)
{
    if (!IsOwnerRunning())
        return;
    EmitSignal(s_leaved);
    for (Qv::s64 i = 0; i < 32; ++i)
        if (static_cast<Qv::u32>(mask) & (1u << i))
            EmitSignal(s_leavedList, i);
    // Read after the signals above, from the sensor rather than from the mask: other balls may
    // still be inside when these have left. A null sensor counts as empty.
    if (!from || from->GetInside() == 0)
        EmitSignal(s_empty);
}

void FRSensorInterface::Onset(const bool& on)
{
    if (!sensor)
        return;
    // Asking for the state already in force reports nothing and attaches nothing, so repeated
    // "setOn" calls do not announce the same balls twice.
    if (!IsOwnerRunning() || on == State) {
        SavedState = on;
        return;
    }
    SavedState = on;
    // Set before the callbacks below, so a query made in answer to their signals already sees the
    // new state: it is answered while switching on and stays silent while switching off.
    State = on;
    const Qv::u32 inside = sensor->GetInside();
    if (on) {
        if (!sensor->AddListener(this))
            return;
        if (OnEntered && inside)
            EnteredCB(sensor, static_cast<int>(inside));
    } else {
        // The balls are reported as leaving the interface though they are still on the sensor, so
        // LeftCB finds them inside and does not add "empty".
        if (OffLeaved && inside)
            LeftCB(sensor, static_cast<int>(inside));
        sensor->RemoveListener(this);
    }
}

void FRSensorInterface::Deallocate(FRResource* resource)
{
    // The sensor keeps a plain pointer to its listener, so it has to be taken off the list before
    // the interface goes away.
    if (sensor)
        sensor->RemoveListener(this);
    State = false;
    FRSensorInterfaceBase::Deallocate(resource);
}

// State keeps its value through the pause. A "setOff" that arrives while the mode is not running
// changes SavedState alone, and Continue then finds State still on and runs the full switch-off,
// "OffLeaved" reports included.
void FRSensorInterface::Pause(bool)
{
    SavedState = State;
    if (sensor)
        sensor->RemoveListener(this);
}

void FRSensorInterface::Continue()
{
    if (!sensor)
        return;
    // An interface that was on when its mode paused listens again at once;
    // the balls that stayed inside meanwhile are no news.
    if (SavedState && IsOwnerRunning()) {
        State = true;
        sensor->AddListener(this);
        return;
    }
    Onset(SavedState);
}

void FRSensorInterface::OngetInside()
{
    if (sensor && State)
        EmitSignal(sensor->GetInside() ? s_inside : s_nothingInside);
}

void FRSensorInterface::OngetInsideBits()
{
    if (sensor && State)
        EmitSignal(s_insideBits, static_cast<Qv::s64>(sensor->GetInside()));
}

void FRSensorInterface::OngetInsideFirst()
{
    if (!sensor || !State)
        return;
    const Qv::u32 inside = sensor->GetInside();
    if (inside)
        EmitSignal(s_insideFirst, frLowestBall(inside));
    else
        EmitSignal(s_nothingInside);
}

void FRSensorInterface::OngetSafeInsideFirst()
{
    if (!sensor)
        return;
    // The ball is taken out before State is tested, so a call on a switched-off interface also
    // uses up one ball, without a signal. With Bag 0x8006 successive calls yield 1, then 2, then
    // "nothingInside".
    const int ball = sensor->TakeFromBag();
    if (!State)
        return;
    if (ball >= 0)
        EmitSignal(s_insideFirst, Qv::s64(ball));
    else
        EmitSignal(s_nothingInside);
}

// Answers whether or not the interface is on. The mask removes the filled mark: Bag 0x8005 is
// reported as 5.
void FRSensorInterface::OngetBagBits()
{
    if (sensor)
        EmitSignal(s_bagBits, static_cast<Qv::s64>(sensor->Bag & FRSensor::kBagBalls));
}

void FRSensorInterface::OnremoveFromBag(const Qv::s64& ball)
{
    if (sensor && frIsBallNumber(ball))
        sensor->Bag = static_cast<Qv::s32>(static_cast<Qv::u32>(sensor->Bag) & ~(1u << ball));
}

void FRSensorInterface::OninsertToBag(const Qv::s64& ball)
{
    if (sensor && frIsBallNumber(ball))
        sensor->Bag = static_cast<Qv::s32>(static_cast<Qv::u32>(sensor->Bag) | (1u << ball));
}

// A number outside 0 to 31 gets no answer at all, not a "false".
void FRSensorInterface::OnisBallInside(const Qv::s64& ball)
{
    if (sensor && State && frIsBallNumber(ball))
        EmitSignal(s_ballInside, ((sensor->GetInside() >> ball) & 1u) != 0);
}

FR_NODE_BEGIN(FRSensorInterface, "SensorInterface")
    FR_PROP(State, FRBoolPVP, false, 3);
    FR_PROP(SavedState, FRBoolPVP, false, 3);
    FR_PROP(OnEntered, FRBoolPVP, true, 2);
    FR_PROP(OffLeaved, FRBoolPVP, false, 2);
    FR_PROP(sensor, FRSensorPVP, nullptr, 0);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
    FR_SLOT("getInside", OngetInside);
    FR_SLOT("getInsideBits", OngetInsideBits);
    FR_SLOT("getInsideFirst", OngetInsideFirst);
    FR_SLOT("getSafeInsideFirst", OngetSafeInsideFirst);
    FR_SLOT("getBagBits", OngetBagBits);
    FR_SLOT("removeFromBag", OnremoveFromBag);
    FR_SLOT("insertToBag", OninsertToBag);
    FR_SLOT("isBallInside", OnisBallInside);
    FR_SIGNAL(s_ballInside, "ballInside", "bool");
    FR_SIGNAL(s_entered, "entered", "void");
    FR_SIGNAL(s_enteredList, "enteredList", "Qv::s64");
    FR_SIGNAL(s_leaved, "leaved", "void");
    FR_SIGNAL(s_leavedList, "leavedList", "Qv::s64");
    FR_SIGNAL(s_inside, "inside", "void");
    FR_SIGNAL(s_insideBits, "insideBits", "Qv::s64");
    FR_SIGNAL(s_nothingInside, "nothingInside", "void");
    FR_SIGNAL(s_insideFirst, "insideFirst", "Qv::s64");
    FR_SIGNAL(s_empty, "empty", "void");
    FR_SIGNAL(s_bagBits, "bagBits", "Qv::s64");
FR_NODE_END()

// ---------------------------------------------------------------------------
// Ball bits

void Bits2Balls::Onbits(const Qv::s64& mask)
{
    // Bits above 31 are dropped here. Mask 0x14 gives "balls" 2, "first" 2, "balls" 4, "count" 2;
    // mask 0 gives "count" 0 and then "empty".
    const Qv::u32 bits = static_cast<Qv::u32>(mask);
    Qv::s64 n = 0;
    for (Qv::s64 i = 0; i < 32; ++i) {
        if ((bits & (1u << i)) == 0)
            continue;
        EmitSignal(s_balls, i);
        if (n == 0)
            EmitSignal(s_first, i);
        ++n;
    }
    EmitSignal(s_count, n);
    if (n == 0)
        EmitSignal(s_empty);
}

FR_NODE_BEGIN(Bits2Balls, "Bits2Balls")
    FR_SLOT("bits", Onbits);
    FR_SIGNAL(s_balls, "balls", "Qv::s64");
    FR_SIGNAL(s_first, "first", "Qv::s64");
    FR_SIGNAL(s_count, "count", "Qv::s64");
    FR_SIGNAL(s_empty, "empty", "void");
FR_NODE_END()

void BallSelector::SelectTop(Qv::s64 mask, int axis)
{
    if (mask == 0) {
        EmitSignal(s_noBall);
        return;
    }
    ElementHost* host = ElementHost::Of(m_Engine);
    const Qv::u32 bits = static_cast<Qv::u32>(mask);
    // Lower than the usual heights, so the first registered ball takes the lead; the strict
    // comparison below then keeps the lower index on a tie.
    float best = -FLT_MAX;
    Qv::s64 top = -1;
    for (int i = 0; i < 32 && host; ++i) {
        if ((bits & (1u << i)) == 0)
            continue;
        const Physics::Ball* ball = host->GetRegisteredBall(i);
        if (!ball)
            continue;
        const float height = axis == 1 ? ball->m_position.y : ball->m_position.z;
        if (height > best) {
            best = height;
            top = i;
        }
    }
    // The value is -1 when the mask had bits but none of them led to a registered ball, or when
    // the engine is no element host; "noBall" is kept for a mask of 0.
    EmitSignal(s_topBall, top);
}

// The slot name without an axis is bound to the Y version.
FR_NODE_BEGIN(BallSelector, "BallSelector")
    FR_SLOT("getTopBallfromBits", OngetTopBallfromBitsBy_Y);
    FR_SLOT("getTopBallfromBitsBy_Y", OngetTopBallfromBitsBy_Y);
    FR_SLOT("getTopBallfromBitsBy_Z", OngetTopBallfromBitsBy_Z);
    FR_SIGNAL(s_topBall, "topBall", "Qv::s64");
    FR_SIGNAL(s_noBall, "noBall", "void");
FR_NODE_END()
