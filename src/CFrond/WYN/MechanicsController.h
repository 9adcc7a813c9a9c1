#pragma once
// Mechanics controllers: a game mode's handle on one animated toy
// ("MechanicsControllerX", sizes 2 to 150, and "MechanicsController" of 8;
// other objects refer to any controller as "MechanicsControllerBase"), and
// "MechanicsControllerInterface", a second front of one controller with
// connections of its own.
//
// The controller is a resource interface of its game mode ("Owner") on the
// toy ("Resource"): its requests act only while the mode runs. A state asked
// for while the toy still moves waits in "Next" (only the last one) and is
// entered when the toy arrives; each arrival is reported ("stateReached",
// "stateReady", "stateReached_<n>"; the table tells the toy of a clip end
// before its controllers, priority 50). "pushState" and "popState" keep up
// to ten states to return to in "Stack". When the mode pauses, the toy goes
// to "pausedState" (when set) and the state it had or was heading for is
// kept in "Paused_State"; when the mode continues the toy returns there
// ("pauseAutoCountinue"). "rewind" replays a state's clip from its start
// ("rewind_withBlend" cross-fades over "customBlend"'s item for the state,
// else the toy's blendTime). Status questions ("reportState", "getClipTime",
// "getAnimationStatus") are answered always.
//
// Without "Resource" the controller logs one line and does nothing.
#include "CFrond/Common/FRResource.h"
#include "CFrond/WYN/AnimFinishedNotificationTarget.h"
#include "base/dynamicarray.h"

class ArrayBase;
class MechanicsBase;
class MechanicsBaseBase;

// "MechanicsControllerBase": the type references to controllers are typed
// by, with what an interface forwards and asks.
class MechanicsControllerBase : public FRResourceInterface, public AnimFinishedNotificationTarget {
    FR_NODE(MechanicsControllerBase, FRResourceInterface);

    virtual void OnenterState(const Qv::s64& s) {}
    virtual void Onrewind(const Qv::s64& s) {}
    virtual void Onrewind_withBlend(const Qv::s64& s) {}
    virtual void OngotoState(const Qv::s64& s) {}
    // The controller has its toy (status questions are answered).
    virtual bool IsBound() { return false; }
    // Something moves or waits (getAnimationStatus).
    virtual bool IsBusy() { return false; }
    // The toy's state (reportState).
    virtual Qv::s64 ReportedState() { return 0; }
    // The seconds since the start of the clip playing (getClipTime).
    virtual float ClipTime() { return 0.0f; }
};

// "MechanicsControllerX".
class MechanicsController : public MechanicsControllerBase {
    FR_NODE(MechanicsController, MechanicsControllerBase);

    static constexpr int kMaxStates = 150;
    static constexpr int kStackDepth = 10;
    static constexpr Qv::s64 kNone = Qv::s64(-9223372036854775807LL - 1);
    static constexpr int kNoticePriority = 50;
    static constexpr int kPostLoadOrder = 110;
    // The first stored-state version that holds "Stack".
    static constexpr unsigned kStackVersion = 11;

    // --- the lifecycle

    void PreInitialize() override;
    // Post-load order, initial speed, nothing queued, the animation-end list.
    void Initialize() override;
    bool PostLoad() override;
    void PostPostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override;

    // --- the resource interface

    // Watches a toy that moves when the mode gets it.
    void Allocate(FRResource* resource) override;
    void Pause(bool release) override;
    void Continue() override;

    // --- clip ends

    // While processing.
    bool NeedAnimNotification() override;
    // The toy's arrival: reports it, then the queued state.
    void AnimFinished(bool finished) override;

    // --- slots

    void OnpushState();
    void OnpopState();
    void OnenterState(const Qv::s64& s) override;
    void Onrewind(const Qv::s64& s) override;
    void Onrewind_withBlend(const Qv::s64& s) override;
    void OnreportState();
    void OngotoState(const Qv::s64& s) override;
    void OngetClipTime();
    void OnsetSpeed(const float& value);
    void OngetAnimationStatus();
    void OnenterStateN(int n) { OnenterState(Qv::s64(n)); }
    void OnrewindN(int n) { Onrewind(Qv::s64(n)); }

    bool IsBound() override;
    bool IsBusy() override;
    Qv::s64 ReportedState() override;
    float ClipTime() override;

    static inline int s_stateReached = -1;
    static inline int s_stateReady = -1;
    static inline int s_reportedState = -1;
    static inline int s_clipTime = -1;
    static inline int s_isPlaying = -1;
    static inline int s_isStopped = -1;
    static inline int s_stateReached_ = -1;

    // Properties, in their order (after the resource interface's).
    Qv::DynamicArray<int> Stack;
    Qv::s64 Next = kNone;
    Qv::s64 Paused_State = kNone;
    Qv::s64 pausedState = kNone;
    float speed = 1.0f;
    bool pauseAutoCountinue = true;
    bool allocateTimeAnimDetection = true;
    MechanicsBaseBase* Resource = nullptr;
    ArrayBase* customBlend = nullptr;

private:
    MechanicsBase* Toy();
    bool IsOwnerRunning();
    // A stored state counts as set when it is 0 or more.
    static bool IsSet(Qv::s64 s) { return s >= 0; }
    // Replays the state's clip with the blend (the toy's PlayClip).
    void Rewind(Qv::s64 s, float blend);

    float initialSpeed = 1.0f;
};

// "MechanicsController": 8 states.
class MechanicsController8 : public MechanicsController {
    FR_NODE(MechanicsController8, MechanicsController);
};

// "MechanicsControllerInterface".
class MechanicsControllerInterface : public FRTarget {
    FR_NODE(MechanicsControllerInterface, FRTarget);

    void PreInitialize() override;

    void OnenterState(const Qv::s64& s);
    void Onrewind(const Qv::s64& s);
    void Onrewind_withBlend(const Qv::s64& s);
    void OngotoState(const Qv::s64& s);
    void OngetAnimationStatus();
    void OnreportState();
    void OngetClipTime();

    static inline int s_reportedState = -1;
    static inline int s_clipTime = -1;
    static inline int s_isPlaying = -1;
    static inline int s_isStopped = -1;

    MechanicsControllerBase* controller = nullptr;
};

FR_OBJECT_PVP(FRMechanicsControllerBasePVP, MechanicsControllerBase, "MechanicsControllerBase");
