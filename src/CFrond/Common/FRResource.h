#pragma once
// Resource arbitration between game modes.
//
// A resource (FRResource) is a table element that game modes may control: a
// lamp insert, the display, a diverter. A resource interface
// (FRResourceInterfaceBase) is the node through which one game mode drives
// one or more resources. A resource owner (FRResourceOwner, "ResourceOwner")
// is the game mode itself: it has a priority, the logic activates and
// deactivates it, and it allocates its resources when it starts. When a mode
// reaches a resource through an exclusive interface that a lower-priority
// mode also uses, the lower one is paused while the higher one runs and
// continues when it stops.
//
// Interfaces bind in their PreInitialize (so every binding exists before any
// Initialize); owners enter the engine's owner list and collect the owners
// they pause in their Initialize. Relations are never removed while the
// engine lives; the four state flags of an owner travel with the graph
// snapshot, the relations are rebuilt by initialisation.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRTypes.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class FRResourceInterfaceBase;
class FRResourceOwnerBase;
class FRResourceOwner;

// The mix-in of element classes that game modes control.
class FRResource : public Interface<FRResource> {
public:
    FRResource() {}
    // Frees the interface list and clears the name; unbinds nothing.
    ~FRResource() override;

    // The node that is this resource.
    virtual FRTarget* GetFRTarget() = 0;
    // Asks every bound interface's owner about its state; no output.
    void AutoDump();

    FRStr m_ResourceName;
    // Every interface bound to this resource, in binding order (an interface
    // reaching the resource through two properties is listed twice).
    Qv::DynamicArray<FRResourceInterfaceBase*> interfaces;
};

// A node that is a resource and nothing more ("ResourceTarget"); element
// classes of other subsystems derive from it.
class FRResourceTarget : public FRTarget, public FRResource {
    FR_NODE(FRResourceTarget, FRTarget);
    void AutoDump() override { FRResource::AutoDump(); }
    FRTarget* GetFRTarget() override { return this; }
};

struct FRResourceEntry {
    FRResource* resource;
    FRResourceInterfaceBase* interface;
};

// The interface mix-in: a processable of queue 2 whose processing only runs
// while its owner runs.
class FRResourceInterfaceBase : public FRProcessable<2> {
public:
    FRResourceInterfaceBase() : m_CachedOwner(nullptr) {}

    virtual FRTarget* GetFRTarget() = 0;
    // Binds the interface to the resources its properties reference and to
    // its owner. An interface without an owner is not bound and stays
    // disabled.
    virtual void InitializeResources();
    virtual void Allocate(FRResource* resource);
    virtual void Deallocate(FRResource* resource);
    // Plain interfaces are exclusive.
    virtual bool IsExclusive();
    // The owner pauses; release tells whether it releases its resources.
    virtual void Pause(bool release);
    virtual void Continue();
    // Enables processing only while the owner runs.
    void EnableProcess() override;

    // The owner: the last property, in the type's order, that references a
    // node of a type "ResourceOwnerBase"; cached once found.
    FRResourceOwnerBase* GetCachedOwner();

protected:
    FRResourceOwnerBase* m_CachedOwner;
};

// "ResourceInterface": an exclusive interface node.
class FRResourceInterface : public FRTarget, public FRResourceInterfaceBase {
    FR_NODE(FRResourceInterface, FRTarget);

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetFRTarget() override { return this; }
    FRTarget* GetProcessableTarget() override { return this; }
    void PreInitialize() override { InitializeResources(); }
    void Reset() override { ResetProcess(); }

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    bool originalProcessEnabled = false;
    bool processEnabled = false;
    FRResourceOwnerBase* Owner = nullptr;
    bool AutoOn = false;
    bool AutoOff = false;
};

// "ResourceInterfaceRo": exclusive only when its "Exclusive" says so.
class FRResourceInterfaceRo : public FRResourceInterface {
    FR_NODE(FRResourceInterfaceRo, FRResourceInterface);
    bool IsExclusive() override { return Exclusive; }

    bool Exclusive = false;
};

// "ResourceOwnerBase": what game-mode switches and pausers ask of a mode.
class FRResourceOwnerBase : public FRTarget {
    FR_NODE(FRResourceOwnerBase, FRTarget);
    ~FRResourceOwnerBase() override;

    virtual void RegisterPause(FRResourceOwnerBase* other) {}
    virtual bool IsRunning() { return true; }
    virtual bool IsAvailable() { return false; }
    virtual bool IsActivated() { return false; }
    virtual bool IsPaused() { return false; }
    virtual void AddToPausers(FRResourceOwnerBase* other) {}
    virtual void AddToPausing(FRResourceOwnerBase* other) {}
    virtual void Pause(bool release) {}
    virtual void ContinueIfAvailable() {}
    virtual void Continue() {}
    virtual bool IsPausedAndActivated() { return false; }
    virtual FRResourceInterfaceBase* GetInterfaceForResource(FRResource* resource) { return nullptr; }
    // Formats the owner's name and asks its pausers; no output.
    virtual void Dump(bool full);

    Qv::s64 priority = 0;
    // Every (resource, interface) pair bound to this owner, in binding order.
    Qv::DynamicArray<FRResourceEntry> entries;
};

// "FakeResourceOwner": always running, never activated, pauses nothing.
class FakeResourceOwner : public FRResourceOwnerBase {
    FR_NODE(FakeResourceOwner, FRResourceOwnerBase);
};

// "ResourceOwner": the game mode.
class FRResourceOwner : public FRResourceOwnerBase {
    FR_NODE(FRResourceOwner, FRResourceOwnerBase);
    // Leaves the engine's owner list.
    ~FRResourceOwner() override;

    static inline int s_started = -1;
    static inline int s_delayedStart = -1;
    static inline int s_beforeStopped = -1;
    static inline int s_stoped = -1;
    static inline int s_beforePause = -1;
    static inline int s_Paused = -1;
    static inline int s_continued = -1;

    void RegisterPause(FRResourceOwnerBase* other) override;
    bool IsRunning() override { return Activated && !Paused; }
    bool IsAvailable() override;
    bool IsActivated() override { return Activated; }
    bool IsPaused() override { return Paused; }
    void AddToPausers(FRResourceOwnerBase* other) override;
    void AddToPausing(FRResourceOwnerBase* other) override;
    void Pause(bool release) override;
    void ContinueIfAvailable() override;
    void Continue() override;
    bool IsPausedAndActivated() override { return Paused && Activated; }
    void Dump(bool full) override;
    // The interface of the first entry with that resource, or null.
    virtual FRResourceInterfaceBase* GetInterfaceResource(FRResource* resource);

    // Enters the engine's owner list, then registers a pause on every
    // lower-priority owner that shares a resource this owner reaches through
    // an exclusive interface.
    void Initialize() override;
    // Clears the four state flags; no signal, no release.
    void Reset() override;

    // Slots "activate" and "deactivate".
    void Onactivate();
    void Ondeactivate();

    void Allocate();
    void Deallocate();
    void AutoOn();
    void AutoOff();

    int GetActivationCount() const { return m_ActivationCount; }
    const Qv::DynamicArray<FRResourceOwnerBase*>& GetPausers() const { return pausers; }
    const Qv::DynamicArray<FRResourceOwnerBase*>& GetPausing() const { return pausing; }

    // Per-engine owner data (one flag the ball manager keeps).
    struct EngineData {
        bool flag = false;
    };
    typedef FRMap<FREngine*, EngineData> EngineMap;
    // The process-wide map, created empty on first use.
    static EngineMap& GetEngineMap();
    // The entry of the engine (added when missing); marks the map dirty.
    static EngineData& GetRef(FREngine* engine);
    static void CleanupGlobalMemory();

    bool Paused = false;
    bool Activated = false;
    bool StartSignalEmited = false;
    bool Allocated = false;
    float godModeSaveChance = 99.5f;

private:
    void RunAuto(const char* property, const char* slot);
    // Each distinct interface of the entries once, in order of first
    // appearance.
    void DistinctInterfaces(Qv::DynamicArray<FRResourceInterfaceBase*>& out);

    Qv::DynamicArray<FRResourceOwnerBase*> pausers;
    Qv::DynamicArray<FRResourceOwnerBase*> pausing; // descending priority
    Qv::s32 m_DeactivationGuard = 0;
    Qv::s32 m_ActivationCount = 0;
};

// References to game modes (type text "ResourceOwnerBase").
FR_OBJECT_PVP(FRResourceOwnerPVP, FRResourceOwnerBase, "ResourceOwnerBase");
