/*
 * Holds a value back until an inner timer fires, then sends it on. An accepted input stores the
 * value, sets the alarm and enters the node in the timer's callback list; the alarm or a forced
 * end leads to Send, which clears all of that before it emits. Whether a delay runs or is paused
 * is read from the timer, so a slot that changes the timer also changes what the guards of the
 * others let through.
 */
#include "CFrond/Common/Flow/Delayer.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "base/delegate.h"
#include "base/format.h"
#include "base/qvstring.h"

FRStr PauseModeList::GetLabel(unsigned int position)
{
    static const char* const kLabels[kCount] = {"Pause", "Cancel", "Force", "Restart"};
    return FRStr::Ref(position < static_cast<unsigned>(kCount) ? kLabels[position] : "");
}

namespace {

// The logic version from which a game mode's release cancels delays.
const int kReleaseCancelsFromVersion = 19;

// Drops every entry of the node from the timer's callback list.
void removeCallbacks(Timer& timer, FRTarget* node)
{
    Qv::DynamicArray<FRTarget*>& callbacks = *timer.GetCallbacks();
    // Going down from the end keeps the indexes still to be visited valid after a removal, so
    // repeated entries all go.
    for (Qv::s32 i = callbacks.getCount() - 1; i >= 0; --i) {
        if (callbacks[i] == node)
            callbacks.removeAt(i);
    }
}

} // namespace

void DelayerBase::Initialize()
{
    Qv::String name;
    name.format("%n._Timer", GetName().View());
    FRTarget* timer = m_Engine->AddObject("Timer", name, name, true);
    // A result of another type must not be cast, so it leaves m_Timer null, which the methods
    // below test for.
    m_Timer = timer && timer->IsInstanceOf("Timer") ? static_cast<Timer*>(timer) : nullptr;
    if (m_Timer) {
        m_Timer->skipHotseat = skipHotseat;
        // A fresh timer reads as paused (its "PauseSave" starts at 0); a
        // fresh delayer is idle, not paused, before the first reset too.
        m_Timer->PauseSave = -1.0f;
    }
    m_InitialTimeout = timeout;
    SetVData(nullptr);
    if (Owner)
        Owner->entries.add(FRResourceEntry{nullptr, this});
    // After a stored state is loaded the listening follows the loaded
    // "processEnabled".
    m_Engine->AddPostLoadCallback(
        Qv::Delegate<void()>::create<FRProcessableBase, &FRProcessableBase::SpecPostLoad>(this));
}

bool DelayerBase::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

void DelayerBase::Reset()
{
    // Cancelling disables processing, so it has to come before ResetProcess; the other way round
    // it would undo the restored state.
    Oncancel();
    timeout = m_InitialTimeout;
    ResetProcess();
}

Qv::s32 DelayerBase::GetState()
{
    if (IsDelaying())
        return 1;
    return IsPaused() ? 2 : 0;
}

bool DelayerBase::IsDelaying() const
{
    return m_Timer && (m_Timer->m_ProcessEnabled || m_Timer->IsAlarmed());
}

bool DelayerBase::IsPaused() const
{
    // Zero counts as paused; a negative value means that no time is kept.
    return m_Timer && m_Timer->GetPauseSave() >= 0.0f;
}

void* DelayerBase::GetVData()
{
    static Qv::u8 s_Dummy = 0;
    return &s_Dummy;
}

void DelayerBase::EnableProcess()
{
    EnableProcessInternal();
    if (!m_Timer)
        return;
    // An input that replaces a running delay enables again; without this removal the node would
    // stand in the list twice for one alarm.
    removeCallbacks(*m_Timer, this);
    m_Timer->GetCallbacks()->add(this);
}

void DelayerBase::DisableProcess()
{
    DisableProcessInternal();
    if (m_Timer)
        removeCallbacks(*m_Timer, this);
}

void DelayerBase::Deallocate(FRResource*)
{
    if (m_Engine->GetLogicVersion() < kReleaseCancelsFromVersion)
        return;
    // A delay kept by "Pause" or "Restart" survives a releasing pause of a
    // mode that stays activated.
    if (IsPaused() && Owner && Owner->IsActivated())
        return;
    Oncancel();
}

void DelayerBase::HandleInput(void* value)
{
    if (!m_Timer)
        return;
    if (Owner && !Owner->IsRunning())
        return;
    // A negative timeout drops the input and leaves a delay already running untouched; 0 is
    // accepted.
    if (timeout < 0.0f)
        return;
    if (IsDelaying()) {
        if (new_input_ignored)
            return;
        // The old value has to leave before SetVData below overwrites it. When both options are
        // set, the ignoring one wins and nothing is sent.
        if (send_out_if_a_new_input_comming)
            Send();
    }
    SetVData(value);
    // The full timeout starts again: with a timeout of 2 and neither option above set, inputs at 0
    // and 1.5 give one output after 3.5, carrying the second value.
    m_Timer->OnsetAlarmDelta(timeout);
    EnableProcess();
}

void DelayerBase::OngetRemainingTime()
{
    const float remaining = m_Timer ? m_Timer->Remaining() : 0.0f;
    EmitSignal(s_remainingTime, remaining);
}

void DelayerBase::Oncancel()
{
    SetVData(nullptr);
    if (m_Timer)
        m_Timer->Oncancel();
    DisableProcess();
}

void DelayerBase::Onforce()
{
    if (IsDelaying())
        Send();
}

void DelayerBase::OnultraForce()
{
    if (IsDelaying() || IsPaused())
        Send();
}

void DelayerBase::Onpause()
{
    if (IsPaused())
        return;
    switch (PauseMode) {
    case PauseModeList::kPause:
    case PauseModeList::kRestart:
        // "Restart" needs the kept time as well, though "cont" does not use it: it is what makes
        // IsPaused true there.
        if (m_Timer)
            m_Timer->Onpause();
        break;
    case PauseModeList::kCancel:
        SetVData(nullptr);
        if (m_Timer)
            m_Timer->Oncancel();
        break;
    case PauseModeList::kForce:
        if (IsDelaying())
            Send();
        break;
    default:
        break;
    }
    DisableProcess();
}

void DelayerBase::Oncont()
{
    // Past this guard m_Timer cannot be null, since IsPaused is false without a timer; the cases
    // below rely on that.
    if (!IsPaused())
        return;
    switch (PauseMode) {
    case PauseModeList::kPause:
        m_Timer->Oncont();
        EnableProcess();
        break;
    case PauseModeList::kRestart:
        // Uses the timeout as it stands now. With a timeout of 3 paused after 2, "Pause" goes on
        // for 1 and this runs 3 again.
        m_Timer->OnsetAlarmDelta(timeout);
        EnableProcess();
        break;
    default:
        break; // the delay stays paused until an input, "cancel", "ultraForce" or a reset
    }
}

void DelayerBase::OnmultiplyRemainingTime(const float& factor)
{
    if (m_Timer)
        m_Timer->MulRemainingTime(factor);
}

FR_NODE_BEGIN(DelayerBase, "DelayerBase")
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_INTERFACE(FRResource);
    FR_INTERFACE(FRAlarmable);
    FR_PROP(AutoOn, FRBoolPVP, false, 2);
    FR_PROP(AutoOff, FRBoolPVP, false, 2);
    FR_PROP(timeout, FRFloatPVP, 1.0f, 2);
    FR_PROP(send_out_if_a_new_input_comming, FRBoolPVP, false, 0);
    FR_PROP(new_input_ignored, FRBoolPVP, false, 0);
    FR_PROP(Owner, FRResourceOwnerPVP, nullptr, 0);
    FR_PROP(PauseMode, FRPauseModePVP, PauseModeList::kCancel, 0);
    FR_PROP(skipHotseat, FRBoolPVP, false, 0);
    FR_PROP(DEBUG_godMode_scale, FRFloatPVP, 1.0f, 0);
    FR_SLOT("getRemainingTime", OngetRemainingTime);
    FR_SLOT("setTimeout", OnsetTimeout);
    FR_SLOT("cancel", Oncancel);
    FR_SLOT("force", Onforce);
    FR_SLOT("ultraForce", OnultraForce);
    FR_SLOT("pause", Onpause);
    FR_SLOT("cont", Oncont);
    FR_SLOT("multiplyRemainingTime", OnmultiplyRemainingTime);
    FR_SIGNAL(s_remainingTime, "remainingTime", "float");
FR_NODE_END()

template<class T>
void Delayer<T>::Send()
{
    // The copy is needed because the next call sets Data to 0 and an input caused by the output
    // may overwrite it: a Data of 7 goes out as 7 while the field already holds 0.
    T copy = Data;
    SetVData(nullptr);
    if (m_Timer)
        m_Timer->Oncancel();
    DisableProcess();
    // The delay is over before the value goes out: an "output" wired back to
    // "input" starts a new one.
    FREmitVariant<T>(*this, s_output, &copy);
}

FR_NODE_TEMPLATE_BEGIN((class T), Delayer, (T), FR_VARIANT_NAME(T, "Delayer"))
    if constexpr (std::is_same_v<T, Qv::s64>) {
        FR_PROP(Data, FRInt64PVP, 0, 2);
    } else if constexpr (std::is_same_v<T, float>) {
        FR_PROP(Data, FRFloatPVP, 0.0f, 2);
    }
    FR_SLOT("input", Oninput);
    FR_SIGNAL(s_output, "output", FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(Delayer, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(Delayer, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(Delayer, (float))
