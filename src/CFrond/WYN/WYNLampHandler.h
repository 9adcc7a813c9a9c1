#pragma once
// Lamp handlers: the table logic's usual way to show game state on a group
// of lamps, and the table's one handler of the playfield buttons' lamps.
//
// A LampHandler keeps one state per lamp of its list (-1 released, 0 off,
// 1 on, 2 blinking) and shows each through a render-side controller of its
// own at its priority, one program per state; an optional change program
// runs over the whole list (at priority 13) after every change. A game mode
// that owns it ("PauserOwner") freezes it while paused: requests then land
// in the one-level "Stack", re-applied when the mode continues. The states
// survive a save and load ("StoredStates", re-applied by force).
//
// GlobalLampOnOffHandler drives the first lamp of every list a button
// registers, with its three held programs.
//
// Table data never stops the program: a handler without "lamps", or a
// global handler without one of its programs, is logged at initialisation
// and does nothing.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRTypes.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class FRLightController;
class LampFx;
class LampListBase;
class SimpleLightController;

class LampHandler : public FRTarget, public FRResourceInterfaceBase, public FRResource {
    FR_NODE(LampHandler, FRTarget);

    ~LampHandler() override;

    void PreInitialize() override;
    void Initialize() override;
    void PreSave() override;
    bool PostLoad() override;
    void PostPostLoad() override;
    void Reset() override;
    void AutoDump() override { FRResource::AutoDump(); }

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetFRTarget() override { return this; }
    FRTarget* GetProcessableTarget() override { return this; }
    bool IsExclusive() override { return false; }
    // The owner pauses: the states pushed, every lamp released.
    void Pause(bool release) override;
    // The owner continues: the pushed states re-applied.
    void Continue() override;
    void Deallocate(FRResource* resource) override;

    // One lamp's state (-1..2); true when the lamp got a new state 0..2.
    // While the owner is paused (and not forced) the state goes to Stack.
    bool SetState(int index, int state, bool force);
    // The change program off, every lamp released; Stack untouched.
    void ReleaseAllController();

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void Onpop1();
    void Onpush1();
    void OnsetLevel(const Qv::s64& level);
    void Onon(const Qv::s64& index);
    void OnonlyOn(const Qv::s64& index);
    void Onoff(const Qv::s64& index);
    void Onblink(const Qv::s64& index);
    void Onrelease(const Qv::s64& index);
    void OnallOff();
    void OnallOn();
    void OnallBlink();
    void OnchangeFx();
    void OnreleaseAllController();

    bool originalProcessEnabled = false;
    bool processEnabled = false;
    Qv::DynamicArray<int> StoredStates;
    Qv::DynamicArray<int> Stack;
    FRResourceOwnerBase* PauserOwner = nullptr;
    LampListBase* lamps = nullptr;
    LampFx* OnFx = nullptr;
    LampFx* OffFx = nullptr;
    LampFx* BlinkFx = nullptr;
    LampFx* ChangeFx = nullptr;
    bool autoOff = true;
    Qv::s64 priority = 7;
    bool ignoreWhenOwnerPaused = false;

    Qv::DynamicArray<SimpleLightController*> lampControllers;
    Qv::DynamicArray<int> currentStates;
    LampFx* stateFx[3] = {};
    FRLightController* changeController = nullptr;

private:
    // False when the call is to be dropped (the owner not running).
    bool Gate();
    int Count() const { return currentStates.getCount(); }
    void SetOne(const Qv::s64& index, int state);
    void SetLevel(int level);
    void ActivateChange();
    void Restore();
};

class LampHandlerX1 : public LampHandler {
    FR_NODE(LampHandlerX1, LampHandler);
};
class LampHandlerX2 : public LampHandler {
    FR_NODE(LampHandlerX2, LampHandler);
};
class LampHandlerX4 : public LampHandler {
    FR_NODE(LampHandlerX4, LampHandler);
};
class LampHandlerX8 : public LampHandler {
    FR_NODE(LampHandlerX8, LampHandler);
};

struct LHEntry {
    SimpleLightController* listController;
    int listState;
};

class GlobalLampOnOffHandler : public FRTarget {
    FR_NODE(GlobalLampOnOffHandler, FRTarget);

    void Initialize() override;
    void PreSave() override;
    bool PostLoad() override;
    void Reset() override;

    // Registers the list; its first lamp gets a controller of this handler.
    void AddHandler(LampListBase* list);
    // Each returns the list's new state (1, 0, 2, -1); an unregistered list
    // is ignored.
    int On(LampListBase* list);
    int Off(LampListBase* list);
    int Blink(LampListBase* list);
    int Release(LampListBase* list);
    // 0 Off, 1 On, 2 Blink, -1 Release; other values nothing.
    void SetState(LampListBase* list, int state);

    FRMap<FRStr, int> State;
    LampFx* OnFx = nullptr;
    LampFx* OffFx = nullptr;
    LampFx* BlinkFx = nullptr;
    Qv::s64 priority = 7;

    FRMap<FRStr, LHEntry> listEntries;

private:
    // The entry of the list, none when it was never added (or the handler
    // is inert).
    LHEntry* Entry(LampListBase* list);
    void Show(LampListBase* list, int state, LampFx* fx);
};
