/*
 * Turns the motion of a spinner's body into logic signals and passes spring, stop and lock
 * requests back to it. The body is reached through GetBody, and a null answer makes the caller
 * leave it alone. SpinnerInterface compares the body's turn count with Last. SpinnerInterfaceNG
 * compares the flap's position with LastRot, takes a nonzero LastDelta as a run in progress and
 * sums the steps in SummaRotation, so these fields belong together. Its member choices are kept in
 * the interface and written to the body at switch-on, after a load or by a member slot; a snapshot
 * taken in Initialize serves the resets.
 */
#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/Spinner.h"
#include "Physics/spinner.h"

// ---------------------------------------------------------------------------
// What both interfaces share

void SpinnerInterfaceCommon::PreInitialize()
{
    BindElementInterface(*this, Resource != nullptr);
}

void SpinnerInterfaceCommon::Pause(bool)
{
    // Must be read before DisableProcess, or the state to return to in Continue would be lost.
    LastProcessEnabled = IsProcessActive();
    DisableProcess();
}

Spinner* SpinnerInterfaceCommon::GetBody()
{
    // One null covers three cases: no spinner, no owner, or a spinner that got no body.
    return Resource && GetCachedOwner() ? Resource->GetBody() : nullptr;
}

// ---------------------------------------------------------------------------
// "SpinnerInterface"

void SpinnerInterface::Reset()
{
    DisableProcess();
    Last = 0;
    ResetProcess();
}

void SpinnerInterface::Onset(const bool& on)
{
    SwitchOrKeep(*this, on, LastProcessEnabled);
}

void SpinnerInterface::Continue()
{
    Onset(LastProcessEnabled);
    // Moving Last to the present count skips the turns made during the pause: with Last 7 and a
    // count of 12, the next turn is reported as 1, not 6.
    if (const Spinner* body = GetBody())
        Last = body->m_turnCount;
}

void SpinnerInterface::OngetRotation()
{
    if (const Spinner* body = GetBody())
        EmitSignal(s_RotationPosition, body->rotation());
}

void SpinnerInterface::Process(float)
{
    const Spinner* body = GetBody();
    if (!body)
        return;
    // The count only grows; the difference is taken in 32 bits, so a count
    // that wrapped still gives the turns made.
    const Qv::s32 turns =
        static_cast<Qv::s32>(static_cast<Qv::u32>(body->m_turnCount) - static_cast<Qv::u32>(Last));
    if (turns == 0)
        return;
    // Several turns in one frame give a single signal: Last 7 and a count of 10 send 3.
    EmitSignal(s_rotate, static_cast<Qv::s64>(turns));
    Last = body->m_turnCount;
}

FR_NODE_BEGIN(SpinnerInterface, "SpinnerInterface")
    FR_PROP(LastProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP(Last, FRInt64PVP, 0, 3);
    FR_PROP(Resource, FRSpinnerPVP, nullptr, 2);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
    FR_SLOT("getRotation", OngetRotation);
    FR_SIGNAL(s_rotate, "rotate", "Qv::s64");
    FR_SIGNAL(s_RotationPosition, "RotationPosition", "float");
FR_NODE_END()

// ---------------------------------------------------------------------------
// "SpinnerInterfaceNG"

namespace {

// Every saved property, whatever the version.
constexpr unsigned kEveryVersion = 0xFFFFFFFFu;
constexpr unsigned kSnapshotCapacity = 128;
constexpr int kPostLoadOrder = 42;

} // namespace

void SpinnerInterfaceNG::Initialize()
{
    initialValues = RCOReference<DataBuffer>(new DataBuffer(kSnapshotCapacity));
    // The snapshot must be taken before Reset, which loads it back through PreReset. The measuring
    // fields are zeroed only afterwards, so the snapshot still holds the values the logic file
    // gave them.
    DataBufferIOHandler out(initialValues);
    FRTarget::Save(out, kEveryVersion);
    Reset();
    SetPostPostLoadPriority(kPostLoadOrder);
    LastRot = 0.0f;
    LastDelta = 0.0f;
    MaxDelta = 0.0f;
    SummaRotation = 0.0f;
}

void SpinnerInterfaceNG::PreReset()
{
    // Defaults come first, so without a snapshot the properties simply stay at them.
    SetPropertiesToDefault(true);
    if (!initialValues)
        return;
    DataBufferIOHandler in(initialValues);
    FRTarget::Load(in, kEveryVersion);
}

void SpinnerInterfaceNG::Reset()
{
    // Only the interface's own fields change here; the restored choices reach the body at the next
    // switch-on.
    PreReset();
    DisableProcess();
}

void SpinnerInterfaceNG::Continue()
{
    // Onset takes its argument by reference, so inside that call "on" is LastProcessEnabled itself
    // and follows a write to the field.
    Onset(LastProcessEnabled);
}

bool SpinnerInterfaceNG::PostLoad()
{
    return LastProcessEnabled;
}

bool& SpinnerInterfaceNG::ChoiceOf(Family family, int m)
{
    // The index is not tested here; callers must pass 0 to 7. The result is a reference because
    // SetMember writes through it.
    return family == kSpring ? SpringEnable[m] : family == kLimit0 ? LimitEnable0[m] : LimitEnable1[m];
}

Qv::u32 SpinnerInterfaceNG::BitOf(Family family, int m)
{
    return family == kSpring ? Spinner::springFlag(m)
                             : family == kLimit0 ? Spinner::lowerStopFlag(m) : Spinner::upperStopFlag(m);
}

Qv::u32 SpinnerInterfaceNG::ChosenBits()
{
    // Covers all eight members whatever the member count; ReplaceEnableBits drops those without a
    // record.
    Qv::u32 bits = 0;
    for (int m = 0; m < kMembers; ++m)
        for (Family family : {kSpring, kLimit0, kLimit1})
            if (ChoiceOf(family, m))
                bits |= BitOf(family, m);
    return bits;
}

void SpinnerInterfaceNG::PostPostLoad()
{
    if (!GetBody() || !IsOwnerRunning(*this))
        return;
    // Choices that are off are written too, clearing their bits. Unlike a switch-on, this leaves
    // members from the count upwards untouched in the body.
    const int members = GetMemberCount() < kMembers ? GetMemberCount() : kMembers;
    for (Family family : {kSpring, kLimit0, kLimit1})
        for (int m = 0; m < members; ++m)
            Resource->SetEnableBits(BitOf(family, m), ChoiceOf(family, m));
}

void SpinnerInterfaceNG::Onset(const bool& on)
{
    SwitchOrKeep(*this, on, LastProcessEnabled);
    // Switching off leaves the springs and stops in the body as they are.
    if (!on)
        return;
    const Spinner* body = GetBody();
    if (!body)
        return;
    // Measuring starts again from where the flap stands, and every member's
    // choice reaches the body (the lock stays as it is).
    LastRot = body->rotation();
    LastDelta = 0.0f;
    MaxDelta = 0.0f;
    SummaRotation = 0.0f;
    // Replacing, not adding, also clears bits that another interface enabled on the same spinner.
    Resource->ReplaceEnableBits(ChosenBits());
}

void SpinnerInterfaceNG::SetMember(Family family, const Qv::s64& member, bool on)
{
    // The member is the low word of the value; one outside 0 to 7 names no
    // member (nor any other bit of the body's word).
    const Qv::s32 m = static_cast<Qv::s32>(member);
    // Because only the low word is looked at, 4294967298 (2^32 + 2) means member 2, while -1 and 8
    // are refused.
    if (m < 0 || m >= kMembers)
        return;
    // Kept even when the body cannot be changed now; the next switch-on writes it.
    ChoiceOf(family, m) = on;
    if (GetBody() && IsOwnerRunning(*this))
        Resource->SetEnableBits(BitOf(family, m), on);
}

void SpinnerInterfaceNG::Onlock()
{
    // Unlike the member choices, a lock request is not remembered: while the owner does not run it
    // has no effect later either.
    if (GetBody() && IsOwnerRunning(*this))
        Resource->SetLocked(true);
}

void SpinnerInterfaceNG::Onunlock()
{
    if (GetBody() && IsOwnerRunning(*this))
        Resource->SetLocked(false);
}

void SpinnerInterfaceNG::OnisLocked()
{
    if (GetBody())
        EmitSignal(s_Locked, Resource->IsLocked());
}

void SpinnerInterfaceNG::OngetAngle()
{
    if (GetBody())
        EmitSignal(s_Angle, LastRot);
}

void SpinnerInterfaceNG::Process(float)
{
    const Spinner* body = GetBody();
    if (!body)
        return;
    // Both limits are steps per frame, so they follow the time scale: at 0.5 the default start
    // limit of 0.01 becomes 0.005.
    const float scale = ElementHost::TimeScaleOf(*this);
    const float r = body->rotation();
    float d = r - LastRot;
    // Contacts go out before the motion tests, so a flap that stands still reports them too.
    for (const Physics::Contact& listed : body->m_contacts) {
        Physics::Contact contact = listed;
        EmitSignal(s_Contact, contact);
    }
    // Left in, a NaN would pass the comparisons below and stick in SummaRotation and LastDelta.
    if (!std::isfinite(d)) {
        // A restored LastRot that is no number: measuring starts again from
        // where the flap stands.
        LastRot = r;
        return;
    }
    if (std::fabs(d) <= stopDeltaLimit * scale) {
        // No motion this frame; a creep adds up until it counts, as LastRot
        // stays.
        if (LastDelta != 0.0f) {
            // LastDelta is nonzero only during a run, so clearing it below makes the stop signals
            // come once. MaxDelta is left alone, as the next start clears it.
            EmitSignal(s_RotationStopped);
            EmitSignal(s_RotationStoppedWithSpeed, MaxDelta);
            SummaRotation = 0.0f;
            LastDelta = 0.0f;
        }
        return;
    }
    // Across the 0/1 seam the shorter way counts. A stored LastRot far
    // outside [0, 1) is folded first, so the steps below stay few.
    if (std::fabs(d) >= 1.0f)
        d = std::fmod(d, 1.0f);
    // From 0.95 to 0.05 d is -0.90 and becomes +0.10, a step forward. A real step of more than
    // half a turn in one frame therefore reads as one the other way.
    while (d > 0.5f)
        d -= 1.0f;
    while (d < -0.5f)
        d += 1.0f;
    LastRot = r;
    // Starting takes a larger step than keeping on: by default over 0.01 against over 0.001.
    // LastRot has already moved, so slow steps between the two limits do not add up to a start.
    if (LastDelta == 0.0f && std::fabs(d) <= deltaLimit * scale)
        return;
    // A nonzero sum means the run has already been announced, so a reversal within it sends no new
    // start. The LastDelta test covers a sum that lands on exactly 0 in mid-run, as after 1.0 -
    // 1.0.
    if (d > 0.0f && LastDelta <= 0.0f && SummaRotation == 0.0f) {
        MaxDelta = 0.0f;
        EmitSignal(s_RotationStartForward);
    }
    if (d < 0.0f && LastDelta >= 0.0f && SummaRotation == 0.0f) {
        MaxDelta = 0.0f;
        EmitSignal(s_RotationStartBackward);
    }
    if (std::fabs(d) > MaxDelta)
        MaxDelta = std::fabs(d);
    SummaRotation += d;
    // The remainder carries over: 0.95 plus a step of 0.10 signals a turn and leaves 0.05. The sum
    // is net, so steps backward take away from a forward turn.
    if (SummaRotation >= 1.0f) {
        EmitSignal(s_TurnAround);
        SummaRotation -= 1.0f;
    }
    if (SummaRotation <= -1.0f) {
        EmitSignal(s_TurnAround);
        SummaRotation += 1.0f;
    }
    // The smoothed step never points against this frame's.
    const float a = d + 3.0f * LastDelta;
    LastDelta = d * a < 0.0f ? -a / 4.0f : a / 4.0f;
    // Frames that returned earlier, without motion or below the start limit, send no angle.
    if (autoAngleReport)
        EmitSignal(s_Angle, LastRot);
}

FR_NODE_BEGIN(SpinnerInterfaceNG, "SpinnerInterfaceNG")
    desc.SetMultiSizes(kMembers);
    FR_PROP(LastProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP(LastRot, FRFloatPVP, 0.0f, 3);
    FR_PROP(LastDelta, FRFloatPVP, 0.0f, 3);
    FR_PROP(MaxDelta, FRFloatPVP, 0.0f, 3);
    FR_PROP(SummaRotation, FRFloatPVP, 0.0f, 3);
    FR_PROP(Resource, FRSpinnerPVP, nullptr, 2);
    FR_PROP(autoAngleReport, FRBoolPVP, false, 2);
    FR_PROP(deltaLimit, FRFloatPVP, 0.01f, 2);
    FR_PROP(stopDeltaLimit, FRFloatPVP, 0.001f, 2);
    // With these defaults, a switch-on clears every spring and stop bit in the body until a choice
    // is made.
    FR_PROP_FAMILY_FROM("SpringEnable_", 0, SpringEnable, FRBoolPVP, false, 2);
    FR_PROP_FAMILY_FROM("LimitEnable0_", 0, LimitEnable0, FRBoolPVP, false, 2);
    FR_PROP_FAMILY_FROM("LimitEnable1_", 0, LimitEnable1, FRBoolPVP, false, 2);
    FR_GROUP("SpringEnable_", "LimitEnable0_");
    FR_GROUP("SpringEnable_", "LimitEnable1_");
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
    FR_SLOT("getAngle", OngetAngle);
    FR_SLOT("enableSpring", OnenableSpring);
    FR_SLOT("disableSpring", OndisableSpring);
    FR_SLOT("enableLimit0", OnenableLimit0);
    FR_SLOT("disableLimit0", OndisableLimit0);
    FR_SLOT("enableLimit1", OnenableLimit1);
    FR_SLOT("disableLimit1", OndisableLimit1);
    FR_SLOT("lock", Onlock);
    FR_SLOT("unlock", Onunlock);
    FR_SLOT("isLocked", OnisLocked);
    FR_SIGNAL(s_Angle, "Angle", "float");
    FR_SIGNAL(s_RotationStopped, "RotationStopped", "void");
    FR_SIGNAL(s_RotationStoppedWithSpeed, "RotationStoppedWithSpeed", "float");
    FR_SIGNAL(s_RotationStartForward, "RotationStartForward", "void");
    FR_SIGNAL(s_RotationStartBackward, "RotationStartBackward", "void");
    FR_SIGNAL(s_TurnAround, "TurnAround", "void");
    FR_SIGNAL(s_Contact, "Contact", "Physics::Contact");
    FR_SIGNAL(s_Locked, "Locked", "bool");
FR_NODE_END()
