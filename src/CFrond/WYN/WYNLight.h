#pragma once
// The table logic's lamps and lamp lists.
//
// A lamp ("Light") owns one render-side lamp (Light1) bound to a node of the
// table model: it gives it its brightness, fade times and auto-hide, hands it
// to the table and registers it with the table's all-lamps controller.
// Every object that drives lamps refers to a LampListBase: a lamp is a list
// of one, a "LampList" holds up to 256 slots of lamps or other lists,
// flattened in slot order at its Initialize (or at its first read). Each
// list also keeps the render-side controllers made for it, by priority.
//
// Table data never stops the program: a lamp whose node the table lacks
// keeps a lamp without node or material (logged) that controllers still
// drive; a list that contains itself is logged and the repeated list adds no
// lamps.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRTypes.h"
#include "base/dynamicarray.h"

class FRLight;
class FRLightControllerBase;
class Light1;
class SimpleLightController;

struct FRLightControllerEntry {
    int priority;
    SimpleLightController* entryController;
};

class LampListBase : public FRTarget {
    FR_NODE(LampListBase, FRTarget);

    virtual unsigned GetLampNum();
    // index within 0 .. GetLampNum() - 1.
    virtual FRLight* GetLamp(unsigned index);

    // The controller of an entry of the priority (the first the binary
    // search meets among equals); none when no entry has it.
    SimpleLightController* GetController(int priority) const;
    // Inserts in priority order, before entries of equal priority.
    void AddController(int priority, SimpleLightController* controller);

    // Ascending by priority. The controllers belong to the all-lamps
    // controller.
    Qv::DynamicArray<FRLightControllerEntry> controllerEntries;
};

FR_OBJECT_PVP(FRObjectPVPLampListBase, LampListBase, "LampListBase");

class FRLight : public LampListBase {
    FR_NODE(FRLight, LampListBase);

    ~FRLight() override;

    // Makes the render-side lamp once (bound by the table, registered with
    // the all-lamps controller); every time: forces a write of "intensity".
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Initialize() override;
    bool PostLoad() override;
    // Dark at once; fades from there.
    void Reset() override;
    unsigned GetLampNum() override;
    // The lamp itself, whatever the index.
    FRLight* GetLamp(unsigned index) override;
    // The render-side lamp (none before the geometry).
    Light1* GetLamp() { return renderLamp; }

    // "setIntensity": the new brightness from the lamp's next frame.
    void OnsetIntensity(const float& value);

    FRStr geometry;
    FRStr Altgeometry;
    float intensity = 1.4f;
    float onTime = 0.05f;
    float offTime = 0.1f;
    bool skipTest = false;
    FRUcs2 nameForTheOpMenu;
    bool isFlasher = false;
    bool autoHide = true;

    Light1* renderLamp = nullptr;

private:
    void ForceIntensity();
};

FR_OBJECT_PVP(FRObjectPVPFRLight, FRLight, "Light");

class LampList : public LampListBase {
    FR_NODE(LampList, LampListBase);

    enum { kSlots = 256 };

    // Flattens the slots (every slot that is set, whatever the size).
    void Initialize() override;
    unsigned GetLampNum() override;
    FRLight* GetLamp(unsigned index) override;

    LampListBase* Lamp[kSlots] = {};
    Qv::DynamicArray<FRLight*> flatLamps;

private:
    // Appends the lamps of list, skipping (and logging) a list already being
    // flattened.
    void Append(LampListBase* list);
    bool m_Flattening = false;
    bool m_Flattened = false;
};

// The table's all-lamps controller: every lamp registered in order, the lamp
// and flasher positions, the controller that holds every lamp (the dark
// floor at priority 1, which the table processes with its lamps), every
// render-side controller made for the logic (owned), and which logic
// controller last ran each of them.
class AllLightController {
public:
    explicit AllLightController(class ElementHost* host) : ownerHost(host) {}
    // Destroys the all-lamps controller and every owned controller.
    ~AllLightController();
    AllLightController(const AllLightController&) = delete;
    AllLightController& operator=(const AllLightController&) = delete;

    void RegisterLamp(FRLight* lamp);
    // The all-lamps controller, made on first need at priority 1 and handed
    // to the table for processing.
    SimpleLightController* Check();
    // All lamps registered, the controller left off.
    void InitAllCtrl1();
    // Every lamp held dark at priority 1.
    void InitAllCtrl2();
    // Resets every lamp handler and then every list light controller, in
    // the type index's order, then InitAllCtrl2.
    void ResetAll();
    // The logic controller that last activated the render-side controller;
    // none when none did.
    FRLightControllerBase* GetLastFx(SimpleLightController* controller);
    // Owns the controller and hands it to the table for processing.
    void AddOwned(SimpleLightController* controller);

    class ElementHost* ownerHost;
    SimpleLightController* allController = nullptr;
    Qv::DynamicArray<int> lampIndices;
    Qv::DynamicArray<int> flasherIndices;
    Qv::DynamicArray<FRLight*> registeredLamps;
    Qv::DynamicArray<SimpleLightController*> ownedControllers;
    FRMap<SimpleLightController*, FRLightControllerBase*> lastFx;
};
