/*
 * Turns a game mode's slot calls into calls on one toy and restores that toy after a pause. The
 * slots fetch the toy through RunningToy, so nothing reaches it while the mode is stopped; Pause
 * and Continue take it through Toy instead. Pos and SavedState share the restoring: a seek sets
 * Pos to 0 or more and Continue seeks there again, while the clip, state and rewind commands set
 * it to -1, so that Continue uses the state Pause kept.
 */
#include "CFrond/WYN/ManualAnimationController.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/Mechanics.h"
#include "animation_player.h"

MechanicsBase* ManualAnimationController::Toy()
{
    return MechanicsBase::Of(Resource);
}

MechanicsBase* ManualAnimationController::RunningToy()
{
    return IsOwnerRunning(*this) ? Toy() : nullptr;
}

void ManualAnimationController::PreInitialize()
{
    FRResourceInterface::PreInitialize();
    if (!Toy())
        LogElementProblem(*this, "no \"Resource\" is set; it does nothing");
}

void ManualAnimationController::Initialize()
{
    Pos = kNoPos;
    initialSpeed = speed;
}

bool ManualAnimationController::IsPropertySerializable(const FRPropertyDesc& property)
{
    // The toy's skipHotseat decides for the controller as well, so both follow the same rule;
    // without a toy it counts as false.
    MechanicsBase* toy = Toy();
    return IsHotseatSerializable(property, toy && toy->skipHotseat);
}

void ManualAnimationController::Reset()
{
    Pos = kNoPos;
    SavedState = 0;
    speed = initialSpeed;
    ResetProcess();
}

void ManualAnimationController::Pause(bool)
{
    if (MechanicsBase* toy = Toy())
        SavedState = toy->GetState();
}

void ManualAnimationController::Continue()
{
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // Both kNoPos and kUnsetPos are negative, so one test covers them. The seek works on the clip
    // of the toy's current state: 0.25 goes to a quarter of it.
    if (Pos >= 0.0f)
        toy->SeekPercent(Pos);
    else
        toy->GotoState(static_cast<Qv::s32>(SavedState));
    toy->SetSpeed(speed);
}

void ManualAnimationController::Onplay()
{
    MechanicsBase* toy = RunningToy();
    if (!toy)
        return;
    toy->SetSpeed(speed);
    AnimationPlayer* player = toy->GetPlayer();
    if (!player)
        return;
    // Free running from the time shown: no stop either way, no clip, no
    // cross-fade.
    player->endTime = -1.0f;
    player->startTime = -1.0f;
    player->clip = -1;
    player->playedClip = -1;
    player->playing = true;
    player->blendWeight = 100.0f;
    player->blendSpeed = 0.0f;
}

void ManualAnimationController::Onstop()
{
    MechanicsBase* toy = RunningToy();
    if (toy && toy->GetPlayer())
        toy->GetPlayer()->playing = false;
}

void ManualAnimationController::OnplayClip(const Qv::s64& s)
{
    MechanicsBase* toy = RunningToy();
    if (!toy)
        return;
    // Forgets an earlier seek, which Continue would otherwise prefer to the kept state.
    Pos = kNoPos;
    toy->SetSpeed(speed);
    toy->PlayClip(static_cast<Qv::s32>(s), 0.0f);
}

void ManualAnimationController::Onseek(const float& x)
{
    MechanicsBase* toy = RunningToy();
    if (!toy)
        return;
    // Limits x to 0 to 1: 1.7 becomes 1 and -0.2 becomes 0; a NaN fails both comparisons and
    // becomes 0. Pos is thus never negative after a seek, which Continue relies on.
    Pos = x >= 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
    toy->SeekPercent(Pos);
}

void ManualAnimationController::OnsetSpeed(const float& value)
{
    speed = value;
    if (MechanicsBase* toy = RunningToy())
        toy->SetSpeed(speed);
}

void ManualAnimationController::OngotoState(const Qv::s64& s)
{
    MechanicsBase* toy = RunningToy();
    if (!toy)
        return;
    Pos = kNoPos;
    toy->GotoState(static_cast<Qv::s32>(s));
}

void ManualAnimationController::OngotoBegin(const Qv::s64& s)
{
    MechanicsBase* toy = RunningToy();
    if (!toy)
        return;
    Pos = kNoPos;
    toy->GotoBegin(static_cast<Qv::s32>(s));
}

// The two rewind slots differ only in the blend: 0 makes PlayClip start the clip without a
// cross-fade.
void ManualAnimationController::Rewind(const Qv::s64& s, float blend)
{
    MechanicsBase* toy = RunningToy();
    if (!toy)
        return;
    const Qv::s32 state = static_cast<Qv::s32>(s);
    Pos = kNoPos;
    toy->SetSpeed(speed);
    toy->SetStateValue(state);
    toy->PlayClip(state, blend);
}

void ManualAnimationController::Onrewind(const Qv::s64& s)
{
    Rewind(s, 0.0f);
}

void ManualAnimationController::Onrewind_withBlend(const Qv::s64& s)
{
    Rewind(s, MechanicsBase::kBlendTimeOfToy);
}

FR_NODE_BEGIN(ManualAnimationController, "ManualAnimationController")
    desc.SetMultiSizes(2, 4, 8, 16, 32, 64);
    FR_PROP(Resource, FRMechanicsBaseBasePVP, nullptr, 0);
    FR_PROP(SavedState, FRInt64PVP, 0, 2);
    FR_PROP(Pos, FRFloatPVP, kUnsetPos, 2);
    FR_PROP(speed, FRFloatPVP, 1.0f, 2);
    FR_PROP(blendTime, FRFloatPVP, 0.0f, 2);
    FR_SLOT("play", Onplay);
    FR_SLOT("stop", Onstop);
    FR_SLOT("playClip", OnplayClip);
    FR_SLOT("seek", Onseek);
    FR_SLOT("setSpeed", OnsetSpeed);
    FR_SLOT("gotoState", OngotoState);
    FR_SLOT("gotoBegin", OngotoBegin);
    FR_SLOT("rewind", Onrewind);
    FR_SLOT("rewind_withBlend", Onrewind_withBlend);
FR_NODE_END()
