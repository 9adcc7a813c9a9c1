#pragma once
// The table logic's light controllers: logic objects that run a light
// program on one lamp ("SingleLightController") or a lamp list
// ("LightController") when something activates them.
//
// Each is backed by a render-side SimpleLightController that holds its lamps
// at the controller's priority. Controllers of one priority on one lamp (or
// one list object) share that render-side controller; the all-lamps
// controller owns every render-side controller made here and records which
// logic controller last ran each one, so that only that one restores it
// after a load.
//
// Table data never stops the program: a controller without its lamp, list or
// program, and an object of the plain type "LightControllerBase", is logged
// at initialisation and stays inert.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "CFrond/WYN/WYNLight.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class Light;
class LampFx;
class SimpleLightController;

// Whether a program keeps its lamps in their final state when it ends: only
// an automatically-off program at priority 9 or more lets them go.
bool LampFxHold(bool autoOff, Qv::s64 priority);

// A render-side controller as its constructor leaves it (priority 0, on, no
// lamps); the name is not used.
SimpleLightController* CreateLightController(const FRStr& name);

class FRLightControllerBase : public StateHolder, public FRResource {
    FR_NODE(FRLightControllerBase, StateHolder);

    // Nothing of the render side: it belongs to the all-lamps controller.
    ~FRLightControllerBase() override;

    // No render-side controller (the plain type logs and stays inert).
    void Initialize() override;
    // "ControllerState" from what the render-side controller shows.
    void PreSave() override;
    // Restores from "ControllerState" (0 to 3; other values ignored).
    bool PostLoad() override;
    void Reset() override;
    // 1 while the render-side controller is on, else 0.
    Qv::s32 GetState() override;
    float GetStateF() override;
    void AutoDump() override { FRResource::AutoDump(); }
    FRTarget* GetFRTarget() override { return this; }

    // "activate": on, the program applied (the hold rule), recorded as the
    // last to run the render-side controller.
    virtual void Onactivate();
    // "off".
    virtual void Onoff();
    // On, the program's lamps held in their final state at once.
    void TurnOn();

    Qv::s64 ControllerState = 0;
    LampFx* prg = nullptr;
    bool autoOff = true;
    Qv::s64 priority = 7;

    SimpleLightController* renderController = nullptr;

protected:
    int Priority() const { return static_cast<int>(static_cast<Qv::u32>(priority)); }
    bool Hold() const { return LampFxHold(autoOff, priority); }
    AllLightController* AllLights();
};

FR_OBJECT_PVP(FRObjectPVPFRLightControllerBase, FRLightControllerBase, "LightControllerBase");

class SingleLightController : public FRLightControllerBase {
    FR_NODE(SingleLightController, FRLightControllerBase);

    // The controller shared per lamp and priority.
    void Initialize() override;

    // A render-side controller for the lamp at the priority. With an empty
    // owner name, one already registered with the lamp at that priority is
    // shared; otherwise (or without one) a new one, switched off, registered
    // with the lamp, listed by the table and owned by the all-lamps
    // controller. None for a lamp without its render-side lamp or outside a
    // table.
    static SimpleLightController* GetController(FRTarget* owner, FRLight* lamp, int priority, const FRStr& ownerName);

    FRLight* lamp = nullptr;
};

class FRLightController : public FRLightControllerBase {
    FR_NODE(FRLightController, FRLightControllerBase);

    // The controller shared per list object and priority. A second
    // initialisation finds the one the first made.
    void Initialize() override;

    LampListBase* lamplist = nullptr;
    Qv::DynamicArray<Light*> renderLamps;
};

// A list controller that reports, once per activation, that its program has
// let go of every lamp ("fxFinished").
class ProcessableLightControllerForBetterFXs : public FRLightController, public FRProcessable<0> {
    FR_NODE(ProcessableLightControllerForBetterFXs, FRLightController);

    void Initialize() override;
    void Onactivate() override;
    void Onoff() override;

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetProcessableTarget() override { return this; }
    // Off and "fxFinished" once no lamp is held or waiting any more.
    void Process(float dt) override;

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    bool originalProcessEnabled = false;
    bool processEnabled = false;
    static inline int s_fxFinished = -1;
};
