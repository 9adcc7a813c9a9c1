/*
 * Turns a game mode's requests into moves of one toy and reports when the toy arrives. A request
 * needs a toy and a running owner; it then goes straight to the toy, or waits in Next while the
 * toy is moving. The processing flag means "waiting for a clip end": requests that start a move
 * switch it on, and AnimFinished switches it off, signals the arrival and enters the waiting
 * state. Pausing and loading use the same Next and OnenterState path. The interface object at the
 * end forwards requests to a controller but sends the status answers through its own signals.
 */
#include "CFrond/WYN/MechanicsController.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Flow/Arrays.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Mechanics.h"
#include "animation_player.h"

FR_ABSTRACT_NODE_BEGIN(MechanicsControllerBase, "MechanicsControllerBase")
FR_NODE_END()

// ---------------------------------------------------------------------------
// "MechanicsControllerX"

MechanicsBase* MechanicsController::Toy()
{
    // Looked up on each call and null when Resource names no toy, so callers test the result.
    return MechanicsBase::Of(Resource);
}

bool MechanicsController::IsOwnerRunning()
{
    FRResourceOwnerBase* owner = GetCachedOwner();
    return owner && owner->IsRunning();
}

void MechanicsController::PreInitialize()
{
    FRResourceInterface::PreInitialize();
    if (!Toy())
        LogElementProblem(*this, "no \"Resource\" is set; it does nothing");
}

void MechanicsController::Initialize()
{
    SetPostPostLoadPriority(kPostLoadOrder);
    // Kept so that Reset can undo later setSpeed calls.
    initialSpeed = speed;
    Next = kNone;
    Paused_State = kNone;
    if (MechanicsBase* toy = Toy())
        ElementHost::RegisterAnimFinished(*this, toy->GetPlayer(), kNoticePriority, *this);
}

bool MechanicsController::PostLoad()
{
    MechanicsBase* toy = Toy();
    // True asks for PostPostLoad, needed only where the toy's state was restored for one player; a
    // toy shared by all players keeps moving as it was.
    return IsHotseatSaveMode() && toy && !toy->skipHotseat;
}

void MechanicsController::PostPostLoad()
{
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // A restored waiting state is asked for again. With none waiting and no clip playing, no clip
    // end would come to switch restored processing off, so it is done here.
    if (IsSet(Next))
        OnenterState(Next);
    else if (!toy->IsPlaying())
        DisableProcess();
}

bool MechanicsController::IsPropertySerializable(const FRPropertyDesc& property)
{
    MechanicsBase* toy = Toy();
    return IsHotseatSerializable(property, toy && toy->skipHotseat);
}

void MechanicsController::Reset()
{
    Next = kNone;
    Stack.removeAll();
    Paused_State = kNone;
    // Only the field changes here; the toy receives the speed with the next request.
    speed = initialSpeed;
    ResetProcess();
}

void MechanicsController::Allocate(FRResource* resource)
{
    FRResourceInterfaceBase::Allocate(resource);
    MechanicsBase* toy = Toy();
    // The move was started elsewhere, so processing is still off here; without switching it on,
    // NeedAnimNotification would refuse the notice and the arrival would go unreported.
    if (toy && toy->Changeing() && allocateTimeAnimDetection)
        EnableProcess();
}

void MechanicsController::Pause(bool)
{
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // Read before the toy is sent away. With the toy heading for 3 and 5 waiting in Next, 5 is
    // kept; with nothing waiting, 3 is kept.
    Paused_State = IsSet(Next) ? Next : Qv::s64(toy->GetState());
    Next = kNone;
    // Asked of the toy directly, because OnenterState refuses requests unless the owner runs and
    // would put this one in Next while the toy moves.
    if (IsSet(pausedState))
        toy->EnterState(static_cast<Qv::s32>(pausedState));
}

void MechanicsController::Continue()
{
    MechanicsBase* toy = Toy();
    if (!toy || !IsSet(Paused_State) || !pauseAutoCountinue)
        return;
    OnenterState(Paused_State);
    Paused_State = kNone;
    // OnenterState returns before setting the speed when the toy is still moving, so it is set
    // here as well.
    toy->SetSpeed(speed);
}

bool MechanicsController::NeedAnimNotification()
{
    return IsProcessActive();
}

void MechanicsController::AnimFinished(bool)
{
    MechanicsBase* toy = Toy();
    // The toy hears of the clip end first. If it is still changing, it has gone on to another
    // clip, and the arrival is reported at the end of that one.
    if (!toy || toy->Changeing())
        return;
    // Switched off before the signals, so that a request made by a connected handler can switch it
    // on again and keep it on.
    DisableProcess();
    const Qv::s64 s = toy->GetState();
    EmitSignal(s_stateReached, s);
    EmitSignal(s_stateReady, s);
    // The toy may have more states than this controller: with 8 states here, arriving in state 8
    // sends the two general signals but no numbered one.
    if (s >= 0 && s < m_MemberCount && s < kMaxStates)
        EmitSignal(s_stateReached_ + static_cast<int>(s));
    if (!IsSet(Next))
        return;
    // The toy's state is read afresh, since handlers may have moved it; a waiting state it already
    // has is dropped.
    if (Next != toy->GetState())
        OnenterState(Next);
    else
        Next = kNone;
}

void MechanicsController::OnenterState(const Qv::s64& s)
{
    MechanicsBase* toy = Toy();
    if (!toy || !IsOwnerRunning())
        return;
    const Qv::s32 state = static_cast<Qv::s32>(s);
    // Example: the toy heads for 3. A request for 5 sets Next to 5; a following request for 3
    // clears it, as the toy is already on its way there.
    if (toy->Changeing()) {
        // The toy goes on to where it heads; the request waits for it.
        if (state == toy->GetState()) {
            Next = kNone;
            return;
        }
        Next = state;
        EnableProcess();
        return;
    }
    Next = kNone;
    toy->SetSpeed(speed);
    // False means nothing changed, so no clip end will follow: waiting stops and stateReady is
    // sent at once, without stateReached.
    if (toy->EnterState(state)) {
        EnableProcess();
    } else {
        DisableProcess();
        EmitSignal(s_stateReady, Qv::s64(toy->GetState()));
    }
}

// Unlike OnenterState, this neither waits for a running move nor skips the state the toy is
// already in; the clip starts over and any waiting request is dropped.
void MechanicsController::Rewind(Qv::s64 s, float blend)
{
    MechanicsBase* toy = Toy();
    if (!toy || !IsOwnerRunning())
        return;
    const Qv::s32 state = static_cast<Qv::s32>(s);
    Next = kNone;
    toy->SetSpeed(speed);
    toy->SetStateValue(state);
    toy->PlayClip(state, blend);
    EnableProcess();
}

void MechanicsController::Onrewind(const Qv::s64& s)
{
    Rewind(s, 0.0f);
}

void MechanicsController::Onrewind_withBlend(const Qv::s64& s)
{
    // An item the array lacks (or an empty one) takes the toy's blendTime.
    float blend = MechanicsBase::kBlendTimeOfToy;
    const Qv::s32 state = static_cast<Qv::s32>(s);
    if (customBlend && state >= 0 && state < customBlend->GetItemCount())
        blend = customBlend->GetItemAsFloat(static_cast<unsigned>(state));
    // kBlendTimeOfToy lies far below -0.0001, where PlayClip uses the toy's blendTime. An item of
    // 0.5 fades over half a second, and 0 does not fade.
    Rewind(s, blend);
}

void MechanicsController::OngotoState(const Qv::s64& s)
{
    MechanicsBase* toy = Toy();
    if (!toy || !IsOwnerRunning())
        return;
    // The jump leaves the toy at rest with no clip end to wait for, so the queue and processing
    // are cleared and no arrival is signalled here.
    toy->GotoState(static_cast<Qv::s32>(s));
    Next = kNone;
    DisableProcess();
}

void MechanicsController::OnsetSpeed(const float& value)
{
    // Stored even while the owner is not running; the next accepted request passes it on.
    speed = value;
    MechanicsBase* toy = Toy();
    if (toy && IsOwnerRunning())
        toy->SetSpeed(speed);
}

void MechanicsController::OnpushState()
{
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // Drops the oldest entries to leave nine before adding: 10 entries lose 10 - 9 = 1, and the
    // push makes ten again.
    if (Stack.getCount() >= kStackDepth)
        Stack.removeArrayAt(0, Stack.getCount() - (kStackDepth - 1));
    Stack.add(toy->GetState());
}

void MechanicsController::OnpopState()
{
    if (!Toy() || Stack.getCount() == 0)
        return;
    const Qv::s32 top = Stack.getCount() - 1;
    // The value is passed as a temporary copy, so it stays valid if handlers change the stack
    // during the call.
    OnenterState(Qv::s64(Stack[top]));
    // The logic may have changed the stack meanwhile.
    if (top < Stack.getCount())
        Stack.removeAt(top);
}

bool MechanicsController::IsBound()
{
    return Toy() != nullptr;
}

Qv::s64 MechanicsController::ReportedState()
{
    MechanicsBase* toy = Toy();
    // The 0 without a toy looks like a real state, so the report slots test IsBound first.
    return toy ? toy->GetState() : 0;
}

float MechanicsController::ClipTime()
{
    MechanicsBase* toy = Toy();
    const AnimationPlayer* player = toy ? toy->GetPlayer() : nullptr;
    // After a seek or a jump no clip plays: no time into one.
    if (!player || !player->hasClip(player->clip))
        return 0.0f;
    // The player's time runs over the whole animation: at 5.5 in a clip starting at 4.0 the result
    // is 1.5.
    return player->getTime() - player->clipStart(player->clip);
}

bool MechanicsController::IsBusy()
{
    MechanicsBase* toy = Toy();
    // IsPlaying also catches moves this controller did not start and is not waiting for.
    return IsProcessActive() || (toy && toy->IsPlaying()) || IsSet(Next);
}

void MechanicsController::OnreportState()
{
    if (IsBound())
        EmitSignal(s_reportedState, ReportedState());
}

void MechanicsController::OngetClipTime()
{
    if (IsBound())
        EmitSignal(s_clipTime, ClipTime());
}

void MechanicsController::OngetAnimationStatus()
{
    if (IsBound())
        EmitSignal(IsBusy() ? s_isPlaying : s_isStopped);
}

#define FR_CONTROLLER_SIZES() desc.SetMultiSizes(2, 4, 8, 16, 32, 64, 128, 150)

FR_NODE_BEGIN(MechanicsController, "MechanicsControllerX")
    FR_CONTROLLER_SIZES();
    FR_PROP(Stack, FRIntArrayPVP, FRKeepDefault(), 2).Versions(kStackVersion, FRTargetDesc::kAllVersions);
    FR_PROP(Next, FRInt64PVP, kNone, 2);
    FR_PROP(Paused_State, FRInt64PVP, kNone, 2);
    FR_PROP(pausedState, FRInt64PVP, kNone, 2);
    FR_PROP(speed, FRFloatPVP, 1.0f, 2);
    FR_PROP(pauseAutoCountinue, FRBoolPVP, true, 0);
    FR_PROP(allocateTimeAnimDetection, FRBoolPVP, true, 0);
    FR_PROP(Resource, FRMechanicsBaseBasePVP, nullptr, 0);
    FR_PROP(customBlend, FRObjectPVPArrayBase, nullptr, 0);
    FR_SLOT("pushState", OnpushState);
    FR_SLOT("popState", OnpopState);
    FR_SLOT("enterState", OnenterState);
    FR_SLOT("rewind", Onrewind);
    FR_SLOT("rewind_withBlend", Onrewind_withBlend);
    FR_SLOT("reportState", OnreportState);
    FR_SLOT("gotoState", OngotoState);
    FR_SLOT("getClipTime", OngetClipTime);
    FR_SLOT("setSpeed", OnsetSpeed);
    FR_SLOT("getAnimationStatus", OngetAnimationStatus);
    // Numbered from 0 like the states, so enterState_3 asks for state 3.
    FR_SLOT_FAMILY_FROM("enterState_", 0, kMaxStates, OnenterStateN);
    FR_SLOT_FAMILY_FROM("rewind_", 0, kMaxStates, OnrewindN);
    FR_SIGNAL(s_stateReached, "stateReached", "Qv::s64");
    FR_SIGNAL(s_stateReady, "stateReady", "Qv::s64");
    FR_SIGNAL(s_reportedState, "reportedState", "Qv::s64");
    FR_SIGNAL(s_clipTime, "clipTime", "float");
    FR_SIGNAL(s_isPlaying, "isPlaying", "void");
    FR_SIGNAL(s_isStopped, "isStopped", "void");
    // s_stateReached_ holds the id of the family's first signal; AnimFinished adds the state
    // number to it.
    FR_SIGNAL_FAMILY_FROM(s_stateReached_, "stateReached_", 0, kMaxStates, "void");
FR_NODE_END()

FR_NODE_BEGIN(MechanicsController8, "MechanicsController")
    desc.SetMultiSizes(8);
FR_NODE_END()

// ---------------------------------------------------------------------------
// "MechanicsControllerInterface"

void MechanicsControllerInterface::PreInitialize()
{
    if (!controller)
        LogElementProblem(*this, "no \"controller\" is set; it does nothing");
}

void MechanicsControllerInterface::OnenterState(const Qv::s64& s)
{
    if (controller)
        controller->OnenterState(s);
}

void MechanicsControllerInterface::Onrewind(const Qv::s64& s)
{
    if (controller)
        controller->Onrewind(s);
}

void MechanicsControllerInterface::Onrewind_withBlend(const Qv::s64& s)
{
    if (controller)
        controller->Onrewind_withBlend(s);
}

void MechanicsControllerInterface::OngotoState(const Qv::s64& s)
{
    if (controller)
        controller->OngotoState(s);
}

void MechanicsControllerInterface::OngetAnimationStatus()
{
    // Emitted on this object, so the answer reaches its own connections and not those of the
    // controller.
    if (controller && controller->IsBound())
        EmitSignal(controller->IsBusy() ? s_isPlaying : s_isStopped);
}

void MechanicsControllerInterface::OnreportState()
{
    if (controller && controller->IsBound())
        EmitSignal(s_reportedState, controller->ReportedState());
}

void MechanicsControllerInterface::OngetClipTime()
{
    if (controller && controller->IsBound())
        EmitSignal(s_clipTime, controller->ClipTime());
}

// Arrivals have no signal here; logic that needs stateReached or stateReady connects to the
// controller itself.
FR_NODE_BEGIN(MechanicsControllerInterface, "MechanicsControllerInterface")
    FR_PROP(controller, FRMechanicsControllerBasePVP, nullptr, 0);
    FR_SLOT("enterState", OnenterState);
    FR_SLOT("rewind", Onrewind);
    FR_SLOT("rewind_withBlend", Onrewind_withBlend);
    FR_SLOT("gotoState", OngotoState);
    FR_SLOT("getAnimationStatus", OngetAnimationStatus);
    FR_SLOT("reportState", OnreportState);
    FR_SLOT("getClipTime", OngetClipTime);
    FR_SIGNAL(s_reportedState, "reportedState", "Qv::s64");
    FR_SIGNAL(s_clipTime, "clipTime", "float");
    FR_SIGNAL(s_isPlaying, "isPlaying", "void");
    FR_SIGNAL(s_isStopped, "isStopped", "void");
FR_NODE_END()
