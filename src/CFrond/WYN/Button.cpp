/*
 * Watches a collider while armed and turns a ball's hit into a press of the toy. Onset arms or
 * disarms, Process looks at the collider each frame, Contacted sends the toy to 1, and
 * AnimFinished, called from Process or at a clip's end, reports the state and completes the press.
 * On marks a press still to be reported, LampState keeps repeated lamp calls away from the
 * handler, and LastProcessEnabled carries the armed state over a pause. PreInitialize must bind
 * the resources before PostInitialize can register with the toy's player.
 */
#include "CFrond/WYN/Button.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/Collider.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/WYNLampHandler.h"
#include "CFrond/WYN/WYNLight.h"
#include "Physics/collider.h"

MechanicsBase* Button::Toy() const
{
    return MechanicsBase::Of(Mechanics);
}

bool Button::Usable()
{
    return Collider && Toy() && GetCachedOwner();
}

void Button::PreInitialize()
{
    InitializeResources();
    if (!Collider)
        LogElementProblem(*this, "no \"Collider\" is set; it does nothing");
    else if (!Mechanics)
        LogElementProblem(*this, "no \"Mechanics\" is set; it does nothing");
    else if (!Toy())
        LogElementProblem(*this, "its \"Mechanics\" is no toy (\"MechanicsBaseX\"); it does nothing");
    else if (!GetCachedOwner())
        LogElementProblem(*this, "no \"Owner\" is set; it does nothing");
}

void Button::Initialize()
{
    Reset();
    if (!Lamps || !m_Engine)
        return;
    lampHandler = dynamic_cast<GlobalLampOnOffHandler*>(
        m_Engine->GetTypeManager().GetSingleton(Qv::PureString("GlobalLampOnOffHandler")));
    if (lampHandler)
        lampHandler->AddHandler(Lamps);
}

void Button::PostInitialize()
{
    if (Usable())
        ElementHost::RegisterAnimFinished(*this, Toy()->GetPlayer(), kNoticePriority, *this);
}

void Button::Reset()
{
    DisableProcess();
    LampState = 0;
    LastProcessEnabled = false;
    On = false;
    HitEnabled = true;
    ResetProcess();
}

Qv::s32 Button::GetState()
{
    MechanicsBase* toy = Toy();
    return toy ? toy->GetState() : 0;
}

float Button::GetStateF()
{
    return static_cast<float>(GetState());
}

// Tests nothing itself, so callers must have made sure there is a toy. The signal fires even when
// the toy already stands in the state asked for.
void Button::SendToy(int state)
{
    Toy()->EnterState(state);
    EmitSignal(s_stateChangeStart, Qv::s64(state));
}

void Button::Onset(const bool& on)
{
    if (!Usable())
        return;
    if (!GetCachedOwner()->IsRunning()) {
        LastProcessEnabled = on;
        return;
    }
    On = on;
    if (on) {
        // A toy still in 1 gets no blink here; AnimFinished starts it once the toy reports 0.
        if (Toy()->GetState() == 0)
            LampBlink();
        SendToy(0);
        EnableProcess();
    } else {
        LampOn();
        SendToy(1);
        DisableProcess();
    }
}

void Button::Pause(bool release)
{
    if (!Usable())
        return;
    MechanicsBase* toy = Toy();
    // A button pressed and at rest stays so when the mode continues.
    LastProcessEnabled = !(toy->GetState() == 1 && !toy->Changeing());
    // LastProcessEnabled is settled before this step, since sending the toy to 1 would change the
    // state it is worked out from.
    if (release)
        SendToy(1);
    if (lampHandler && LampState != 0)
        LampState = lampHandler->Off(Lamps);
    DisableProcess();
}

void Button::Continue()
{
    Onset(LastProcessEnabled);
}

void Button::Deallocate(FRResource* resource)
{
    FRResourceInterfaceBase::Deallocate(resource);
    if (lampHandler && LampState != -1)
        LampState = lampHandler->Release(Lamps);
}

bool Button::NeedAnimNotification()
{
    return IsProcessActive();
}

void Button::AnimFinished(bool)
{
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    const Qv::s32 state = toy->GetState();
    EmitSignal(s_mechanicsSate, Qv::s64(state));
    if (state == 1) {
        // On lets one arming give one press: a later call in state 1 still emits the state signal
        // but stops here.
        if (!On)
            return;
        On = false;
        if (AutoOut) {
            Onset(true);
        } else {
            LampOn();
            DisableProcess();
        }
        // Comes last, so with AutoOut and a running owner stateChangeStart 0 goes out before
        // pressed, and a receiver that calls set is not overruled by the steps above.
        EmitSignal(s_pressed);
    } else if (state == 0) {
        On = true;
        LampBlink();
    }
}

void Button::Process(float)
{
    if (!Usable())
        return;
    // Contacts count only at rest. After a hit in one frame, the next finds the toy moving towards
    // 1 and reports the press here, without waiting for the clip to end.
    if (Toy()->Changeing()) {
        AnimFinished(false);
        return;
    }
    const ::Collider* body = Collider->GetBody();
    if (body && body->m_contacts.getCount() > 0)
        Contacted();
}

void Button::Contacted()
{
    MechanicsBase* toy = Toy();
    if (!toy || !Collider || toy->Changeing() || toy->GetState() != 0 || !HitEnabled)
        return;
    HandleContact();
    SendToy(1);
}

void Button::HandleContact()
{
    EmitBallContacts(*this, s_contact, Collider->GetBody());
}

void Button::LampOn()
{
    if (!lampHandler || LampState == 1)
        return;
    if (onLamp) {
        LampState = lampHandler->On(Lamps);
    } else {
        // LampState is set by hand and Off's result ignored, so the dark state still counts as 1
        // and the test above stops repeats.
        LampState = 1;
        lampHandler->Off(Lamps);
    }
}

void Button::LampBlink()
{
    if (!lampHandler || LampState == 2)
        return;
    if (blinkLamp) {
        LampState = lampHandler->Blink(Lamps);
    } else {
        LampState = 2;
        lampHandler->Off(Lamps);
    }
}

FR_NODE_BEGIN(Button, "Button")
    FR_PROP(LastProcessEnabled, FRBoolPVP, false, 2);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_PROP(On, FRBoolPVP, false, 2);
    FR_PROP(LampState, FRIntPVP, 0, 2);
    // The default false lasts only until Initialize runs Reset, which sets it true; after that
    // hitCheck decides.
    FR_PROP(HitEnabled, FRBoolPVP, false, 2);
    FR_PROP(Owner, FRResourceOwnerPVP, nullptr, 0);
    FR_PROP(Collider, FRColliderPVP, nullptr, 0);
    FR_PROP(Mechanics, FRMechanicsBaseBasePVP, nullptr, 0);
    FR_PROP(AutoOut, FRBoolPVP, false, 2);
    FR_PROP(onLamp, FRBoolPVP, true, 2);
    FR_PROP(blinkLamp, FRBoolPVP, true, 2);
    FR_PROP(Lamps, FRObjectPVPLampListBase, nullptr, 2);
    FR_PROP(AutoOn, FRBoolPVP, false, 2);
    FR_PROP(AutoOff, FRBoolPVP, false, 2);
    FR_SLOT("hitCheck", OnhitCheck);
    FR_SIGNAL(s_pressed, "pressed", "void");
    FR_SIGNAL(s_mechanicsSate, "mechanicsSate", "Qv::s64");
    FR_SIGNAL(s_stateChangeStart, "stateChangeStart", "Qv::s64");
    FR_SIGNAL(s_contact, "contact", "Physics::Contact");
FR_NODE_END()
