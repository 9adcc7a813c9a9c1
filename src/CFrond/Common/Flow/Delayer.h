#pragma once
// Delayers: a value arriving at "input" leaves through "output" once
// "timeout" seconds of engine time have passed, unless the delay is
// cancelled, forced out early, paused or replaced by a newer input.
//
// Each delayer keeps time with an inner Timer node, "<name>._Timer", that it
// adds to the engine at its initialisation and listens to (it stands in the
// timer's callback list while its processing is enabled). The delay ends in
// the first logic step whose engine time is past the alarm, so a timeout of
// 0 ends in the next step, never in the step of the input.
//
// A delayer is also a resource interface of the game mode its "Owner"
// names: it takes input only while that mode runs, and follows the mode's
// pause and continuation as its "PauseMode" says ("Pause": keep the time
// left and go on from there; "Cancel": drop the value; "Force": send it out
// at once; "Restart": start the full timeout again on continuation; any
// other value only stops listening). When the mode releases its resources
// (tables of logic version 19 and later) the delay is cancelled, except a
// paused delay of a mode that stays activated.
//
// States (GetState): 0 idle, 1 delaying (the timer runs, or fired in this
// step), 2 paused (the timer keeps the time left).
//
// Stamps: DelayerVOID, DelayerINT (Qv::s64 "Data"), DelayerFLOAT (float
// "Data"); the bare DelayerBase has no "input".
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Flow/FlowCommon.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "CFrond/Common/Nodes/Timer.h"

// The reactions of a delayer to its game mode's pause, by position: "Pause",
// "Cancel", "Force", "Restart"; the value of each is its position.
class PauseModeList {
public:
    enum { kCount = 4 };
    enum { kPause = 0, kCancel = 1, kForce = 2, kRestart = 3 };
    static FRStr GetLabel(unsigned int position);
};

typedef FREnumPVP<PauseModeList, int> FRPauseModePVP;

class DelayerBase : public StateHolder, public FRResourceInterfaceBase, public FRResource, public FRAlarmable {
    FR_NODE(DelayerBase, StateHolder);

    bool originalProcessEnabled = false;
    bool processEnabled = false;
    bool AutoOn = false;
    bool AutoOff = false;
    float timeout = 1.0f;
    bool send_out_if_a_new_input_comming = false;
    bool new_input_ignored = false;
    FRResourceOwnerBase* Owner = nullptr;
    int PauseMode = PauseModeList::kCancel;
    bool skipHotseat = false;
    float DEBUG_godMode_scale = 1.0f;
    // The inner timer (the engine owns it); null when it could not be made,
    // and then the delayer ignores every input.
    Timer* m_Timer = nullptr;
    float m_InitialTimeout = 1.0f;

    static inline int s_remainingTime = -1;

    // --- the node

    // Makes the inner timer, keeps the timeout, clears the pending value and
    // joins the owner's resource entries.
    void Initialize() override;
    // The hot-seat rule with "skipHotseat".
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;
    // Cancels without output, restores the timeout of the logic file and the
    // processing state "originalProcessEnabled".
    void Reset() override;
    void AutoDump() override { FRResource::AutoDump(); }
    Qv::s32 GetState() override;
    float GetStateF() override { return static_cast<float>(GetState()); }

    // --- the processing and resource mix-ins

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetFRTarget() override { return this; }
    FRTarget* GetProcessableTarget() override { return this; }
    bool IsExclusive() override { return false; }
    // The owner releases its resources.
    void Deallocate(FRResource* resource) override;
    // The owner pauses and continues: the slots "pause" and "cont".
    void Pause(bool release) override { Onpause(); }
    void Continue() override { Oncont(); }
    // Start listening to the timer (exactly once in its callback list) /
    // stop listening: a delay still running then ends without output.
    void EnableProcess() override;
    void DisableProcess() override;
    // The timer fired.
    void Alarmed(Timer* timer) override { Send(); }

    // --- values

    // Keeps a value in Data (0 for a null address); nothing here.
    virtual void SetVData(void* value) {}
    // The pending value's address and size; a shared byte here.
    virtual void* GetVData();
    virtual int GetDataSize() { return 1; }
    // Ends the delay and fires "output" with the pending value; nothing here.
    virtual void Send() {}

    // --- slots

    // An input with the value's address (null for none).
    void HandleInput(void* value);
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OngetRemainingTime();
    void OnsetTimeout(const float& value) { timeout = value; }
    void Oncancel();
    // Sends while a delay runs; a paused delay is not forced.
    void Onforce();
    // Sends while a delay runs or is paused.
    void OnultraForce();
    void Onpause();
    void Oncont();
    void OnmultiplyRemainingTime(const float& factor);

    // The timer runs or fired in this logic step.
    bool IsDelaying() const;
    // The timer keeps a remaining time.
    bool IsPaused() const;
};

template<class T>
class Delayer : public DelayerBase {
    FR_NODE(Delayer, DelayerBase);

    // The pending value (a placeholder for VOID).
    T Data{};
    static inline int s_output = -1;

    void Oninput(const T& value) { HandleInput(FRVariantAddress(value)); }
    void SetVData(void* value) override { FRStoreVariant(Data, value); }
    void Send() override;
};

typedef Delayer<FRVoid> DelayerVOID;
typedef Delayer<Qv::s64> DelayerINT;
typedef Delayer<float> DelayerFLOAT;
